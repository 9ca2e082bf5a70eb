// The backup of an instrument's calibration table that `vantrel-cli calib
// save` writes and `calib load` restores, taken before a firmware upgrade or
// a reset.
//
// A plain UTF-8 text file:
//
//   # any comment
//   vantrel-calib 1
//   cpu-id 3F00 1A22 0B51 3337 3530 3039
//   C000 449A 5000 0000 0000 4561 C000 4120 0000
//   C008 ...
//   ...
//   C0E0 ...
//
// The first line that is not blank or a comment names the format and its
// version. Then comes the instrument's CPU identifier, its 12 bytes as the
// device details show them: six groups of four hexadecimal digits. Then 29
// rows of the registers exactly as read: a row's address (C000, C008, ..,
// C0E0, in this order, each once), then its eight registers, all four
// hexadecimal digits, separated by blanks. Blank lines and lines starting
// with "#" are ignored anywhere; the saved file ends with the table as the
// calibration window prints it, as comments, for a reader.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "calib/calib_action.h"
#include "calib/calib_block.h"

namespace vantrel::calib {

using CpuId = std::array<std::uint8_t, 12>;

struct CalibFile {
    CpuId cpuId{};
    CalibWords words{};

    bool operator==(const CalibFile&) const = default;
};

struct ParsedCalibFile {
    std::optional<CalibFile> file;
    QString error;  // "line N: ..." or what is missing, when there is no file
};

// Files larger than this are no calibration file; they are not read whole.
inline constexpr qint64 kMaxCalibFileBytes = 64 * 1024;

// "3F00 1A22 0B51 3337 3530 3039": the CPU id as the file and the device
// details show it.
QString CpuIdText(const CpuId& cpuId);

QByteArray FormatCalibFile(const CalibFile& file);
ParsedCalibFile ParseCalibFile(const QByteArray& text);

// Empty on success; otherwise why the file could not be written. The file
// is replaced only when complete.
QString SaveCalibFile(const QString& path, const CalibFile& file);
ParsedCalibFile LoadCalibFile(const QString& path);

// The 10H writes that restore a table: the CH1 and CH2 ranges, then the rest.
std::vector<RegisterWrite> CalibRestoreWrites(const CalibWords& words);

// One line per register that differs, "C004: 449A in the file, 0000 read back".
QStringList CalibDifferences(const CalibWords& file, const CalibWords& readBack);

}  // namespace vantrel::calib
