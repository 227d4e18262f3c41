// The requests of the acts on a whole selection, without a window: each act as the window asks for it
// (its typed request over every document it would act on) against the local service in this process, on
// a generated account read by a full synchronisation. Per act: the requests the service answered, the
// time until the act answered against the time the service spent working those requests out (its own
// share, under its lock; "_pace" is the ratio), the resident memory the act added at its most (sampled
// every 20 ms), how many progress reports said a count, and whether it failed. Usage:
// bench_acts [documents] (default 20,000; BENCH_COLLECTIONS collections, 200); BENCH_ACTS (names, by
// commas) runs some acts alone, in this order: star, unstar, copy_link, share, assign, download, trash,
// restore. An act not ended after BENCH_TIMEOUT seconds (1800) says so. Figures on stdout; BENCH_KEEP_HOME
// keeps the home folder (and the log in it).
#include "actions/DocumentActions.h"
#include "actions/TransferKeys.h"
#include "model/Category.h"
#include "model/FileEntryAbstract.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "model/TQACLEntry.h"
#include "model/TQMOCMaster.h"
#include "pipeline/ActionRequest.h"
#include "pipeline/TQOperation.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/runtime/Invocation.h"
#include "platform/store/FetchRequest.h"
#include "progress/IProgressConsumer.h"
#include "support/BenchHome.h"
#include "support/SyncRecorder.h"
#include "support/TestAccount.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>
#include <functional>

using namespace tavrel;
using bench::envInt;

namespace {

void figure(const QString& act, const char* what, double value)
{
    std::printf("%s_%s: %.0f\n", qPrintable(act), what, value);
    std::fflush(stdout);
}

// Counts the progress reports of an act that said how many documents of how many were done.
class CountingConsumer : public QObject, public IProgressConsumer
{
public:
    void actionWillStart(const QString&, const QVariantMap&) override {}
    void actionDidFinish(const QString&, const QVariantMap&) override {}
    void actionDidProgress(const QString&, const QVariantMap&, quint64 part, quint64 total) override
    {
        reports.fetch_add(1);
        if (part > total)
            overTotal.fetch_add(1);
    }
    std::atomic<int> reports{0};
    std::atomic<int> overTotal{0};
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString home = bench::makeHome(QStringLiteral("acts"));
    if (home.isEmpty())
        return 1;
    QGuiApplication app(argc, argv);
    const int documents = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    const QStringList chosen = qEnvironmentVariable("BENCH_ACTS").split(u',', Qt::SkipEmptyParts);
    const auto wanted = [&](const QString& act) { return chosen.isEmpty() || chosen.contains(act); };

    test::TestAccount account;
    localservice::GenerateOptions options;
    options.documents = documents;
    options.collections = envInt("BENCH_COLLECTIONS", 200);
    options.contacts = 200;
    QString error;
    if (!account.startService(options, &error)) {
        std::fprintf(stderr, "no service: %s\n", qPrintable(error));
        QDir(home).removeRecursively();
        return 1;
    }
    account.useService();
    account.openSession();
    test::SyncRecorder recorder;
    if (!account.runFull(recorder, nullptr, 1800000) || !recorder.error.isNull()) {
        std::fprintf(stderr, "the full synchronisation failed\n");
        account.close();
        QDir(home).removeRecursively();
        return 1;
    }
    const QString me = account.address();
    const auto records = [&](bool ownOnly, bool withCollections) {
        FetchRequest request(QStringLiteral("FileEntryAbstract"));
        QVariantList values;
        for (const ManagedObjectPtr& record : account.master()->executeFetchRequest(request)) {
            const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(record);
            if (!entry || entry->isTrashed())
                continue;
            const bool collection = std::dynamic_pointer_cast<Category>(record) != nullptr;
            if (collection && !withCollections)
                continue;
            if (ownOnly && entry->gdataEntry() && !entry->gdataEntry()->authors().isEmpty() &&
                entry->gdataEntry()->authors().constFirst().email() != me)
                continue;
            values.append(QVariant::fromValue(record));
        }
        return values;
    };
    const QVariantList every = records(false, false);
    const QVariantList own = records(true, false);
    std::fprintf(stderr, "%lld documents, %lld of them the user's\n", qlonglong(every.size()),
                 qlonglong(own.size()));
    ManagedObjectPtr collection;
    {
        FetchRequest request(QStringLiteral("Category"));
        request.setFetchLimit(1);
        const auto found = account.master()->executeFetchRequest(request);
        if (!found.isEmpty())
            collection = found.constFirst();
    }

    const qint64 limit = qint64(envInt("BENCH_TIMEOUT", 1800)) * 1000;
    using Make = std::function<ActionRequest(const ActionRequest::Progress&)>;
    const auto measure = [&](const QString& act, const Make& make) {
        if (!wanted(act))
            return;
        CountingConsumer consumer;
        const ActionRequest request = make({act + QStringLiteral("_1"), &consumer});
        account.service.clearJournal();
        bool answered = false;
        Error failure;
        const InvocationPtr callback =
            Invocation::invocationWithFunction(QStringLiteral("answered"), [&](Invocation& call) {
                answered = true;
                const QVariant value = call.argument(Invocation::kFirstArgument + 1);
                if (value.metaType() == QMetaType::fromType<Error>())
                    failure = value.value<Error>();
                return QVariant();
            });
        const long before = bench::rssKb();
        long most = before;
        QTimer sampler;
        sampler.setInterval(20);
        QObject::connect(&sampler, &QTimer::timeout, [&] { most = std::max(most, bench::rssKb()); });
        sampler.start();
        QElapsedTimer clock;
        clock.start();
        account.documents()->executeRequest(request, callback);
        while (!answered && clock.elapsed() < limit)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const qint64 total = clock.elapsed();
        sampler.stop();
        most = std::max(most, bench::rssKb());
        const double service = double(account.service.answeringMicroseconds()) / 1000.0;
        figure(act, "documents",
               double(request.parameters.value(TransferKeys::kDocumentEntities).toList().size()));
        figure(act, "requests", double(account.service.answeredRequests()));
        figure(act, "total_ms", double(total));
        figure(act, "service_ms", service);
        figure(act, "pace", service > 0 ? double(total) / service : 0);
        figure(act, "peak_added_mb", double(most - before) / 1024.0);
        figure(act, "progress_reports", double(consumer.reports.load()));
        figure(act, "progress_over_total", double(consumer.overTotal.load()));
        figure(act, "failed", failure.isNull() ? 0 : 1);
        // What one entry of a batch weighs each way: the first change batch as sent, and the first read
        // of a part answered again.
        bool sentWeighed = false;
        for (const localservice::JournalEntry& entry : account.service.journal()) {
            if (entry.method != QLatin1String("POST") || !entry.path.endsWith(QLatin1String("/batch")))
                continue;
            const qsizetype entries = entry.body.count("<batch:operation");
            if (entries == 0 || entry.bodySize > entry.body.size())
                continue;
            if (!entry.body.contains("type='query'") && !entry.body.contains("type=\"query\"")) {
                if (!sentWeighed)
                    figure(act, "request_bytes_per_entry", double(entry.bodySize) / double(entries));
                sentWeighed = true;
                continue;
            }
            QByteArray message = "POST " + entry.rawTarget.toUtf8() + " HTTP/1.1\r\n";
            for (auto it = entry.headers.cbegin(); it != entry.headers.cend(); ++it)
                if (it.key() != QLatin1String("content-length") &&
                    it.key() != QLatin1String("transfer-encoding"))
                    message += it.key().toUtf8() + ": " + it.value().toUtf8() + "\r\n";
            message += "Content-Length: " + QByteArray::number(entry.body.size()) + "\r\n\r\n" + entry.body;
            const localservice::DirectAnswer answer = account.service.handleMessage(message);
            figure(act, "answer_bytes_per_entry", double(answer.body.size()) / double(entries));
            break;
        }
        if (!answered)
            std::fprintf(stderr, "%s did not end in %lld s\n", qPrintable(act), limit / 1000);
        else if (!failure.isNull())
            std::fprintf(stderr, "%s: %s\n", qPrintable(act), qPrintable(failure.localizedDescription()));
    };
    using P = const ActionRequest::Progress&;
    measure(QStringLiteral("star"), [&](P p) { return DocumentActions::star(p, every, true); });
    measure(QStringLiteral("unstar"), [&](P p) { return DocumentActions::star(p, every, false); });
    measure(QStringLiteral("copy_link"), [&](P p) {
        auto access = GeneralACLPermissionAdapter::generalACLPermissionAdapterWithUsername(me);
        access->setRole(QStringLiteral("reader"));
        access->setType(QStringLiteral("default"));
        access->setHasLink(true);
        return DocumentActions::setGeneralPermissions(p, own, access);
    });
    measure(QStringLiteral("share"), [&](P p) {
        return DocumentActions::setPermissions(
            p, own,
            {TQACLEntry(TQACLEntry::User, TQACLEntry::Reader, QStringLiteral("someone@tavrel.test"))});
    });
    if (collection)
        measure(QStringLiteral("assign"),
                [&](P p) { return DocumentActions::assignCollection(p, own, collection); });
    measure(QStringLiteral("download"),
            [&](P p) { return DocumentActions::getFiles(p, records(false, true)); });
    measure(QStringLiteral("trash"), [&](P p) { return DocumentActions::trash(p, own); });
    measure(QStringLiteral("restore"), [&](P p) { return DocumentActions::untrash(p, own); });

    account.close();
    // BENCH_KEEP_HOME keeps the home, the program's log in it, for a look at where an act spent its time.
    if (qEnvironmentVariableIsEmpty("BENCH_KEEP_HOME"))
        QDir(home).removeRecursively();
    else
        std::fprintf(stderr, "home kept: %s\n", qPrintable(home));
    return 0;
}
