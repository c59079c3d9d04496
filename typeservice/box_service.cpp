/*
 * Derives the typing service's socket path from the first listed directory.
 */
#include "typeservice/box_service.h"

#include "typeservice/type_socket.h"

BoxService::BoxService() : typing(TypeSocketPathIn(TypeSocketDirectories().front())) {}
