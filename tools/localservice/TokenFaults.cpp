/*
 * Builds Fault values that make the token endpoint fail in named ways, and offers them through a
 * console command. `tokenEndpointFault` turns a kind name into a status, headers and body, or into
 * a lost or held answer. It then ties the fault to POST on the exact token path and sets how many
 * requests it affects. `tokenFaultCommand` checks the command's words, answers with the list of
 * known kinds on any error, and otherwise hands the fault to the service.
 */
#include "TokenFaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <limits>

namespace tavrel::localservice {

namespace {

// These names are both fault kinds and the "error" value of the JSON answer each one produces.
const QStringList kOAuthErrors{QStringLiteral("invalid_grant"), QStringLiteral("invalid_client"),
                               QStringLiteral("unauthorized_client"), QStringLiteral("invalid_request"),
                               QStringLiteral("invalid_scope")};

// The Content-Type header is added only when one is given, so "empty-400" answers with no such
// header.
Fault answer(int status, const QByteArray& contentType, const QByteArray& body)
{
    Fault fault;
    fault.kind = Fault::Answer;
    fault.status = status;
    fault.body = body;
    if (!contentType.isEmpty())
        fault.headers.append({"Content-Type", contentType});
    return fault;
}

} // namespace

QStringList tokenEndpointFaultKinds()
{
    // This is the list the console's error message shows, with the OAuth names last.
    return QStringList{QStringLiteral("unavailable"), QStringLiteral("too-many"),
                       QStringLiteral("closed"),      QStringLiteral("hang"),
                       QStringLiteral("html-400"),    QStringLiteral("empty-400")} +
           kOAuthErrors;
}

std::optional<Fault> tokenEndpointFault(const QString& kind, int count, int retryAfterSeconds)
{
    Fault fault;
    if (kind == QLatin1String("unavailable") || kind == QLatin1String("too-many")) {
        const bool busy = kind == QLatin1String("unavailable");
        // "unavailable" gives 503 with "Service Unavailable"; "too-many" gives 429 with "Too Many
        // Requests". Both carry the same Retry-After value.
        fault = answer(busy ? 503 : 429, "text/plain", busy ? "Service Unavailable" : "Too Many Requests");
        fault.headers.append({"Retry-After", QByteArray::number(retryAfterSeconds)});
    } else if (kind == QLatin1String("closed")) {
        fault.kind = Fault::LoseAnswer;
    } else if (kind == QLatin1String("hang")) {
        fault.kind = Fault::Hang;
    } else if (kind == QLatin1String("html-400")) {
        fault = answer(400, "text/html; charset=UTF-8",
                       "<!DOCTYPE html><html><head><title>400 Bad Request</title></head><body><h1>Bad "
                       "Request</h1><p>Your browser sent a request that this proxy could not "
                       "understand.</p></body></html>");
    } else if (kind == QLatin1String("empty-400")) {
        fault = answer(400, {}, {});
    } else if (kOAuthErrors.contains(kind)) {
        // The body is compact JSON, for example
        // {"error":"invalid_grant","error_description":"Refused by the test."}.
        const QJsonObject body{{QStringLiteral("error"), kind},
                               {QStringLiteral("error_description"), QStringLiteral("Refused by the test.")}};
        // invalid_client is answered with 401 and every other OAuth name with 400.
        fault = answer(kind == QLatin1String("invalid_client") ? 401 : 400, "application/json",
                       QJsonDocument(body).toJson(QJsonDocument::Compact));
    } else {
        return std::nullopt;
    }
    // Every kind reaches this point, so each fault matches only POST on exactly /o/oauth2/token.
    fault.method = QStringLiteral("POST");
    fault.pathPattern = QStringLiteral("^/o/oauth2/token$");
    // A count of 0 becomes the largest int. The fault therefore keeps applying until the faults
    // are cleared.
    fault.count = count > 0 ? count : std::numeric_limits<int>::max();
    return fault;
}

QByteArray tokenFaultCommand(LocalService& service, const QStringList& words)
{
    bool countRead = true;
    bool secondsRead = true;
    // The first word is the kind; count defaults to 1 and seconds to 30. For example, "too-many 2
    // 60" gives a 429 with Retry-After: 60 for the next two token requests.
    const int count = words.size() > 1 ? words.at(1).toInt(&countRead) : 1;
    const int seconds = words.size() > 2 ? words.at(2).toInt(&secondsRead) : 30;
    // No words, more than three words, a word that is not a number, or a negative value all get
    // the same usage error as an unknown kind.
    const std::optional<Fault> fault =
        words.isEmpty() || words.size() > 3 || !countRead || !secondsRead || count < 0 || seconds < 0
            ? std::nullopt
            : tokenEndpointFault(words.first(), count, seconds);
    if (!fault)
        return "error: token-fault KIND [COUNT [RETRY-AFTER]], KIND one of " +
               tokenEndpointFaultKinds().join(QLatin1Char(' ')).toUtf8() + "\n.\n";
    service.addFault(*fault);
    // As with every console answer, a line holding "." closes it.
    return QByteArrayLiteral("ok\n.\n");
}

} // namespace tavrel::localservice
