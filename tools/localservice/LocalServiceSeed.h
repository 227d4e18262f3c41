#pragma once

#include "LocalService.h"
#include "LocalServiceState.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace tavrel::localservice {

// Seeds of the local service: the JSON format (README.md), and the generated demo account.
class LocalServiceSeed
{
public:
    // `tokens` receives the seed's tokens (those of a save), for the OAuth resource to take back.
    static bool load(LocalServiceState& state, const QByteArray& json, QString* error,
                     QJsonObject* tokens = nullptr);
    static void generate(LocalServiceState& state, const GenerateOptions& options);
    // Everything a restart needs to go on where the service stood: the account, every record's
    // changestamp and ETag versions, the removed records the changes feed reports, the counters, and the
    // `tokens` given (OAuthResource::savedTokens).
    static QByteArray exportJson(const LocalServiceState& state, const QJsonObject& tokens = {});
};

} // namespace tavrel::localservice
