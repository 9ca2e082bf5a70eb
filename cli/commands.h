// The commands of vantrel-cli. Each checks its arguments before it starts
// the link, so a wrong command line never reaches the instrument.
#pragma once

#include <QStringList>

#include "arguments.h"
#include "session.h"

namespace vantrel::cli {

// The whole run: parse, help, dispatch; returns the exit status.
int Main(const QStringList& args);

int RunRead(const QStringList& args, Session& session);
int RunWrite(const QStringList& args, Session& session);
int RunCoils(const QStringList& args, Session& session);
int RunMeters(const QStringList& args, Session& session);
// meters --watch, with the arguments RunMeters has parsed.
int RunMetersWatch(const CommandArgs& a, Session& session);
int RunCapture(const QStringList& args, Session& session);
int RunScan(const QStringList& args, Session& session);
int RunLuaRun(const QStringList& args, Session& session);
int RunLuaDownload(const QStringList& args, Session& session);
int RunCalibDump(const QStringList& args, Session& session);
int RunCalibSave(const QStringList& args, Session& session);
int RunCalibLoad(const QStringList& args, Session& session);
int RunCalibMode(const QStringList& args, Session& session);
int RunCalibReset(const QStringList& args, Session& session);
int RunGenStart(const QStringList& args, Session& session);
int RunGenStop(const QStringList& args, Session& session);
int RunDcVolt(const QStringList& args, Session& session);
int RunDcCurr(const QStringList& args, Session& session);
int RunTvcc(const QStringList& args, Session& session);
int RunClockSync(const QStringList& args, Session& session);
// Makes its own session: the link runs the upgrade's steps.
int RunUpgrade(const Invocation& inv);
// Reads the station records; no instrument.
int RunStationReport(const QStringList& args);
// Makes its own sessions: one per interface given.
int RunStation(const Invocation& inv);

// The step time-out of the generic tasks (read, write, coils), after which
// the link gives a task up.
inline constexpr int kTaskStepMs = 1000;

}  // namespace vantrel::cli
