#include "model/TQMOCMasterUpdateScheduler.h"

#include "model/TQMOCMaster.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/KeyPathBinding.h"
#include "platform/system/TQLog.h"

#include <QCoreApplication>
#include <chrono>

namespace tavrel {

std::unique_ptr<TQMOCMasterUpdateScheduler>
TQMOCMasterUpdateScheduler::mocMasterUpdateSchedulerWithMasterMoc(TQMOCMaster* moc)
{
    if (!moc)
        return nullptr;
    return std::make_unique<TQMOCMasterUpdateScheduler>(moc);
}

TQMOCMasterUpdateScheduler::TQMOCMasterUpdateScheduler(TQMOCMaster* moc, QObject* parent)
    : QObject(parent), m_moc(moc), m_lastUpdate(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)), m_clock([] {
          return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count());
      })
{
    connect(this, &TQMOCMasterUpdateScheduler::onlineChanged, this,
            &TQMOCMasterUpdateScheduler::onlineDidChange);
    m_onlineBinding = std::make_unique<KeyPathBinding>(QCoreApplication::instance(), kOnlineKeyPath,
                                                       [this](const QVariant& value) {
                                                           if (!value.isValid()) {
                                                               setNilValueForKey(QStringLiteral("online"));
                                                               return;
                                                           }
                                                           setOnline(value.toBool());
                                                       });
    connect(&m_activeAPPTimer, &QTimer::timeout, this, &TQMOCMasterUpdateScheduler::activeAPPTimerFired);
    m_activeAPPTimer.start(int(kActiveAPPTimerInterval.milliseconds()));
}

TQMOCMasterUpdateScheduler::~TQMOCMasterUpdateScheduler()
{
    m_onlineBinding.reset();
    m_activeAPPTimer.stop();
}

void TQMOCMasterUpdateScheduler::setOnline(bool online)
{
    const bool old = m_online;
    m_online = online;
    emit onlineChanged(old, online);
}

void TQMOCMasterUpdateScheduler::setNilValueForKey(const QString& key)
{
    TQLog("E: TQMasterUpdateScheduler: Unexpected got NIL for %@: one should unbind before this happens",
          key);
}

void TQMOCMasterUpdateScheduler::onlineDidChange(bool oldValue, bool newValue)
{
    if (newValue && !oldValue) {
        TQLog("I: TQMasterUpdateScheduler: Connection back: Time to fast update!");
        fastUpdate();
    }
}

void TQMOCMasterUpdateScheduler::setClockForTesting(MonotonicClock clock)
{
    m_clock = std::move(clock);
}

void TQMOCMasterUpdateScheduler::activeAPPTimerFired()
{
    // The wall clock moves back and forth (the time service, a resume from suspend): a wait measured
    // on it could last as long as the step. A clock that went back anyway counts as due.
    const qint64 elapsed = m_lastUpdateTick ? m_clock() - *m_lastUpdateTick : -1;
    // The tick after a tick that synchronised comes one interval later, give or take how late each was
    // handled and how early the timer may fire: a hair short of the interval is that next one, not one
    // to pass over until the tick after (a whole interval late).
    const qint64 slack = kActiveAPPTimerInterval.milliseconds() / 10;
    if (elapsed < 0 || elapsed + slack >= kFastUpdateInterval.milliseconds()) {
        TQLog("I: TQMasterUpdateScheduler: Time to fast update!");
        fastUpdate();
    }
}

void TQMOCMasterUpdateScheduler::fastUpdate()
{
    if (!m_active || !m_online || !m_moc)
        return;
    TQLog("I: TQMasterUpdateScheduler: Fast update!");
    m_moc->backgroundFastUpdate();
    m_lastUpdate = Clock::now();
    m_lastUpdateTick = m_clock();
}

} // namespace tavrel
