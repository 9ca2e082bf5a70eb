// scan: the device scan, one line per answer as the device list shows it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "commands.h"
#include "discovery/scan_list.h"

namespace vantrel::cli {
namespace {

constexpr int kDefaultWaitMs = 500;
// The link's scan window (its step 4001), after which only the instrument
// at HOST is listened to.
constexpr int kScanWindowMs = 100;
constexpr int kMaxWaitMs = 60 * 1000;

QJsonObject DeviceJson(const discovery::DeviceRecord& r) {
    const discovery::DeviceDetails d = discovery::DeviceDetailTexts(r);
    return QJsonObject{
        {QStringLiteral("line"), discovery::ScanListLine(r)},
        {QStringLiteral("mac"), d.mac},
        {QStringLiteral("ip"), d.ip},
        {QStringLiteral("hardware_version"), d.hardwareVersion},
        {QStringLiteral("software_version"), d.softwareVersion},
        {QStringLiteral("cpu_id"), d.cpuId},
        {QStringLiteral("netmask"), d.netmask},
        {QStringLiteral("gateway"), d.gateway},
        {QStringLiteral("port"), int{r.port}},
        {QStringLiteral("system_ip"), d.systemIp},
        {QStringLiteral("system_port"), int{r.systemPort}},
    };
}

}  // namespace

int RunScan(const QStringList& args, Session& session) {
    const CommandArgs a(QStringLiteral("scan"), args,
                        {{QStringLiteral("broadcast"), true},
                         {QStringLiteral("wait"), true},
                         {QStringLiteral("json"), false}});
    a.ExpectPositional(0, 0, {});
    LinkSettings settings = session.BaseSettings();
    if (const auto broadcast = a.Value(QStringLiteral("broadcast"))) {
        const QHostAddress address(*broadcast);
        if (address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol) {
            throw UsageError{
                QStringLiteral("--broadcast: '%1' is not an IPv4 address").arg(*broadcast),
                a.Command()};
        }
        settings.broadcastAddress = address.toString();
    }
    const int waitMs = static_cast<int>(
        ParseNumber(a.Value(QStringLiteral("wait")).value_or(QString::number(kDefaultWaitMs)), 0,
                    kMaxWaitMs, QStringLiteral("--wait"), a.Command()));
    if (session.GetTarget().serial) {
        // The scan is a UDP broadcast; over USB no answer could come back.
        PrintError(QCoreApplication::translate("Cli", "通信接口选择以太网或WiFi再开始扫描"));
        return kExitFailed;
    }
    if (!session.Start(settings)) {
        return kExitFailed;
    }
    QElapsedTimer since;
    since.start();
    const auto end = session.RunTask(kTaskScan, [&] { session.Inbox().QueueScan(); });
    if (end == Session::End::Exception || end == Session::End::Deadline) {
        return session.Fail(end, QStringLiteral("scanning"), kScanWindowMs);
    }
    // Late answers from HOST are still taken until the wait ends.
    const qint64 left = waitMs - since.elapsed();
    if (left > 0) {
        session.WaitFor(static_cast<int>(left));
    }
    const QList<discovery::DeviceRecord>& devices = session.Got().devices;
    if (devices.isEmpty()) {
        PrintError(QStringLiteral("no answer to the scan on %1:%2 after %3 ms")
                       .arg(settings.broadcastAddress, settings.portText)
                       .arg(std::max<qint64>(waitMs, kScanWindowMs)));
        return kExitFailed;
    }
    if (a.Flag(QStringLiteral("json"))) {
        QJsonArray list;
        for (const discovery::DeviceRecord& r : devices) {
            list.append(DeviceJson(r));
        }
        std::fputs(QJsonDocument(list).toJson(QJsonDocument::Indented).constData(), stdout);
        return kExitOk;
    }
    for (const discovery::DeviceRecord& r : devices) {
        PrintLine(discovery::ScanListLine(r));
    }
    return kExitOk;
}

}  // namespace vantrel::cli
