#pragma once

#include <QByteArrayList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tavrel::bench {

// tavrel-localservice in a process of its own (so that its memory and threads are not the program's),
// with its console on the standard streams: its journal, its own time and its census of documents.
// The program is looked for beside the build's tools/localservice, or at $TAVREL_LOCALSERVICE.
class ServiceProcess
{
public:
    ~ServiceProcess();

    bool start(int documents, int collections, int contacts);
    // The answer's lines (the console's "." left out).
    QByteArrayList command(const QByteArray& line);
    // How many documents meet the conditions ("own+untrashed+starred"); -1 when the console refused.
    qint64 count(const QByteArray& conditions);
    double peakRssMb() const;

    QString baseUrl;
    QString ownerEmail;

private:
    QByteArray readLine(int timeoutMs);

    QProcess m_process;
};

} // namespace tavrel::bench
