#pragma once
// The outcome of a request as the user reads it: each failure with its Japanese text.
#include "caldav/UDavServer.h"

// A failed outcome with the text that explains it; host names the server in the text.
// detail, when given, follows the text in a line of its own (the system's words on what
// broke, for the one who looks into it).
TDavStatus DavFailure(EDavFailure failure, int httpStatus, const QString& host, const QString& detail = {});

// The failure an HTTP status code stands for (None for 2xx).
EDavFailure FailureOfHttpStatus(int httpStatus);
