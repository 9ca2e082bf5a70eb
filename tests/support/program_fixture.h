// The program's windows for the window tests, driven by their controls'
// names.
//  - WindowFixture: the main window alone over a settings file of its own,
//    with the link's inbox as the instrument's stand-in (what the window
//    queues and sends is read back from it) and the reports reaching its
//    pages as the thread window hands them over.
//  - WholeProgram: the three windows as main() builds them, with a running
//    communication thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "Unitcalib.h"
#include "Unitmain.h"
#include "Unitthread.h"
#include "frame/modbus_frame.h"
#include "registers/register_map.h"
#include "reports/fan_out_events.h"

struct WindowFixture {
    // `prepare` writes the settings file before the window reads it.
    explicit WindowFixture(const std::function<void(QSettings&)>& prepare = {}) {
        if (prepare) {
            QSettings ini(IniPath(), QSettings::IniFormat);
            prepare(ini);
        }
        form = std::make_unique<TForm1>(link, IniPath());
        form->RegisterPages(reports);
        form->show();
        QCoreApplication::processEvents();
        DrainTasks();
    }
    QString IniPath() const { return dir.filePath(QStringLiteral("app.ini")); }

    template <typename T>
    T* Get(const char* name) const {
        T* w = form->findChild<T*>(QLatin1String(name));
        if (w == nullptr) {
            qFatal("no control %s", name);
        }
        return w;
    }

    // Forgets what the window has queued and sent so far.
    void DrainTasks() {
        vantrel::QueuedTask task;
        std::vector<std::uint8_t> file;
        while (link.inbox.TakeTask(task, file)) {
        }
        vantrel::AtOnceFrame f;
        while (link.inbox.TakeAtOnce(f)) {
        }
    }
    // The oldest queued task, if one waits, taken as the sequencer takes it.
    std::optional<vantrel::QueuedTask> Task() {
        vantrel::QueuedTask task;
        std::vector<std::uint8_t> file;
        if (!link.inbox.TakeTask(task, file)) {
            return std::nullopt;
        }
        return task;
    }
    // The frames waiting to be sent at once, in order.
    std::vector<vantrel::AtOnceFrame> Frames() {
        std::vector<vantrel::AtOnceFrame> out;
        vantrel::AtOnceFrame f;
        while (link.inbox.TakeAtOnce(f)) {
            out.push_back(f);
        }
        return out;
    }

    QTemporaryDir dir;
    LinkShared link;
    std::unique_ptr<TForm1> form;
    vantrel::FanOutEvents reports;
};

// An app.ini in `dir` for the serial interface on `port`; its path.
inline QString WriteSerialIni(const QTemporaryDir& dir, const QString& port) {
    const QString ini = dir.filePath(QStringLiteral("app.ini"));
    QSettings s(ini, QSettings::IniFormat);
    s.setValue(QStringLiteral("Main/CommInterface"), 2);
    s.setValue(QStringLiteral("Main/SerialPortPath"), port);
    return ini;
}

// An app.ini in `dir` for the network interface to 127.0.0.1; its path.
inline QString WriteNetworkIni(const QTemporaryDir& dir) {
    const QString ini = dir.filePath(QStringLiteral("app.ini"));
    QSettings s(ini, QSettings::IniFormat);
    s.setValue(QStringLiteral("Main/CommInterface"), 0);
    s.setValue(QStringLiteral("Main/IPAddr"), QStringLiteral("127.0.0.1"));
    return ini;
}

struct WholeProgram {
    // `beforeLink` sees the main window after its start-up and before the
    // communication thread starts (what start-up queued still waits).
    // `lookup`, when given, answers the windows' host-name lookups.
    explicit WholeProgram(const QString& iniPath,
                          const std::function<void(TForm1&)>& beforeLink = {},
                          vantrel::HostLookup* lookup = nullptr) {
        if (lookup != nullptr) {
            link.hostLookup = lookup;
        }
        form1 = std::make_unique<TForm1>(link, iniPath);
        if (beforeLink) {
            beforeLink(*form1);
        }
        formCalib = std::make_unique<TFormCalib>(link, *form1);
        form1->SetCalibForm(formCalib.get());
        formTcp = std::make_unique<TFormTcp>(link, *form1, *formCalib);
        QObject::connect(form1.get(), &TForm1::CapturePlotted, [this] { ++plotted; });
        form1->show();
    }
    ~WholeProgram() {
        formTcp.reset();
        formCalib.reset();
        form1.reset();
    }
    template <typename T>
    T* Get(const char* name) const {
        return form1->findChild<T*>(QLatin1String(name));
    }

    LinkShared link;
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TFormCalib> formCalib;
    std::unique_ptr<TFormTcp> formTcp;
    int plotted = 0;
};

// The words of a 10H frame sent at once; empty when it is not a valid 10H
// frame for `expectedReg`.
inline std::vector<std::uint16_t> WriteWords(const vantrel::AtOnceFrame& f,
                                             std::uint16_t expectedReg) {
    const std::uint8_t* b = f.bytes.data();
    if (b[1] != vantrel::reg::kFnWriteMultiple || vantrel::frame::ReadU16BE(b + 2) != expectedReg ||
        !vantrel::frame::CrcValid(b, f.length)) {
        return {};
    }
    const std::uint16_t count = vantrel::frame::ReadU16BE(b + 4);
    std::vector<std::uint16_t> words;
    for (std::uint16_t i = 0; i < count; ++i) {
        words.push_back(vantrel::frame::ReadU16BE(b + 7 + 2 * i));
    }
    return words;
}
