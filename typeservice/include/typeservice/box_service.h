// What a headless instance runs beside its keyboards: texts to type taken on its socket, and
// systemd told how it stands. Made before the application starts, so the first status follows
// the first port tried; the console sink prints what the socket says.
#pragma once

#include "typeservice/service_status.h"
#include "typeservice/type_service.h"

class BoxService {
  public:
    BoxService();
    FrontEnd& TypingFrontEnd() { return typing; }

  private:
    TypeService typing;
    ServiceStatus status;  // ready once the socket listens
};
