// vantrel-sim: the virtual instrument. See --help for the options.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>

#include "sim_options.h"
#include "sim_server.h"

int main(int argc, char** argv) {
    // SIGINT and SIGTERM arrive through a descriptor the event loop watches,
    // so the simulator ends through its normal shutdown (link removed, Lua
    // stopped); SIGUSR1 unplugs the serial link for a while. They are
    // blocked before any thread exists so none of them takes the signal
    // instead.
    sigset_t handledSignals;
    sigemptyset(&handledSignals);
    sigaddset(&handledSignals, SIGINT);
    sigaddset(&handledSignals, SIGTERM);
    sigaddset(&handledSignals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &handledSignals, nullptr);
    const int signalFd = signalfd(-1, &handledSignals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signalFd < 0) {
        std::perror("vantrel-sim: signalfd");
        return 1;
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantrel-sim"));

    vantrel::sim::SimOptions options;
    const vantrel::sim::ParseResult parsed = vantrel::sim::ParseOptions(app.arguments(), options);
    if (parsed.status == vantrel::sim::ParseResult::Status::Help) {
        std::fputs(qPrintable(parsed.text), stdout);
        return 0;
    }
    if (parsed.status == vantrel::sim::ParseResult::Status::Error) {
        std::fprintf(stderr, "vantrel-sim: %s\n", qPrintable(parsed.text));
        return 2;
    }

    int rc = 1;
    {
        vantrel::sim::SimServer server(options);
        QString error;
        if (!server.Start(error)) {
            std::fprintf(stderr, "vantrel-sim: %s\n", qPrintable(error));
        } else {
            QSocketNotifier notifier(signalFd, QSocketNotifier::Read);
            QObject::connect(&notifier, &QSocketNotifier::activated, &app, [signalFd, &server] {
                signalfd_siginfo info{};
                while (::read(signalFd, &info, sizeof info) == sizeof info) {
                    if (info.ssi_signo == SIGUSR1) {
                        server.UnplugSerial();
                    } else {
                        QCoreApplication::quit();
                    }
                }
            });
            rc = QCoreApplication::exec();
        }
    }
    ::close(signalFd);
    return rc;
}
