// What a headless instance runs beside its keyboards: texts to type taken on its socket, their
// console lines, and systemd told how it stands. Made before the application starts, so the
// first status follows the first port tried.
#pragma once

#include "typeservice/service_status.h"
#include "typeservice/type_service.h"
#include "typeservice/type_service_console.h"

class BoxService {
  public:
    BoxService();
    FrontEnd& TypingFrontEnd() { return typing; }

  private:
    TypeServiceConsole console;  // first: it says whether the socket listens
    TypeService typing;
    ServiceStatus status;  // ready once the socket listens
};
