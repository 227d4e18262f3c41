#pragma once

#include "LocalService.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tavrel::localservice {

// The ways the token endpoint (POST /o/oauth2/token) can fail, as faults of the next `count` token
// requests (0: until the faults are cleared), by name:
//   unavailable      503 with Retry-After: `retryAfterSeconds` and a short text
//   too-many         429 with Retry-After: `retryAfterSeconds`
//   closed           the connection closes before a byte of the answer
//   hang             no answer until the faults are cleared
//   html-400         400 with a proxy's HTML page
//   empty-400        400 with no body
//   invalid_grant, invalid_client, unauthorized_client, invalid_request, invalid_scope
//                    the OAuth 2 error answer of that name (a JSON object with "error"), as the
//                    endpoint gives it: 401 for invalid_client, 400 for the others
// Empty for an unknown name.
std::optional<Fault> tokenEndpointFault(const QString& kind, int count = 1, int retryAfterSeconds = 30);
QStringList tokenEndpointFaultKinds();
// The console's "token-fault KIND [COUNT [RETRY-AFTER]]": adds the fault and answers as the console does.
QByteArray tokenFaultCommand(LocalService& service, const QStringList& words);

} // namespace tavrel::localservice
