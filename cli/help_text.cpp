#include "help_text.h"

namespace vantrel::cli {
namespace {

constexpr const char* kGeneral =
    R"TXT(Usage: vantrel-cli (--udp HOST[:PORT] | --serial PATH) [--timeout MS] COMMAND [ARGS...]
       vantrel-cli COMMAND --help
       vantrel-cli --help

Talks to a Vantrel instrument through the same link as the desktop program
(communication thread, reply handler and command sequencer), one command per run.

Where the instrument is (give exactly one; station run takes both):
  --udp HOST[:PORT]   over the network: the instrument's IPv4 address or host
                      name, and its UDP port (default 30010)
  --serial PATH       over USB: the instrument's serial port, e.g. /dev/ttyACM0
                      (opened at 2000000 baud, 8N1)
  --timeout MS        the longest to wait for the command to finish (default 3000);
                      for capture, the longest to wait for each capture

Commands:
  read REG COUNT            read COUNT registers from REG (03H)
  write REG VALUE...        write one register (06H) or several in a row (10H)
  coils FIRST BIT...        write coils from FIRST, one bit each (0FH)
  meters [--json]           meter readings, raw ADC values and GPIO lines
  capture [OPTIONS]         fetch oscilloscope captures, measure them, write CSV files
  scan [OPTIONS]            search the network for instruments (UDP only)
  lua run TEXT [OPTIONS]    run Lua text on the instrument and show what it prints
  lua download FILE         download a Lua program file (at most 32768 bytes)
  calib dump                print the calibration table as the calibration window does
  calib save FILE           back the calibration table up to FILE
  calib load FILE           restore the calibration table from FILE and verify it
  calib mode on|off         switch the instrument's calibration mode
  calib reset               fill the calibration table with computed values
  gen start [OPTIONS]       start the waveform generator
  gen stop                  stop the waveform generator
  dc volt MV                set the DC output voltage in millivolts
  dc curr UA                set the DC output current in microamperes
  tvcc VOLTS                set the TVCC supply (0, 1.2, 1.5, ... 5.0 V)
  clock sync                set the instrument's clock to this computer's local time
  upgrade FILE [--batch N]  firmware upgrade over USB, of one unit or N in a row
  station run PLAN [OPTS]   a production plan on units connected one after another
  station report [OPTIONS]  yield per day and station, or one unit's certificate

Numbers: registers, counts and values are decimal (1234) or hexadecimal with
0x (0x04D2). Register values may also be negative (-32768..-1): they are sent
as 16-bit two's complement, so -1200 is 0xFB50.

Numbers are written as they stand: no blanks and no '+' sign. Nothing is sent
when any number is malformed or out of range.

Language: the messages it shares with the program's window (the upgrade's
steps, "写寄存器成功", "下载成功" and the like) are in Chinese under a
Chinese locale and in English under any other, as in the window; the locale
is the first in LANGUAGE, else the first of LC_ALL, LC_MESSAGES and LANG
that is set.

Exit status:
  0  the command succeeded
  1  no answer, an acknowledgement that does not match the request, an
     exception reply from the instrument, or a request that is refused (a
     file too large, a port that will not open); one line on stderr says why,
     for example
       no answer from 192.168.1.211:30010 after 1000 ms
       exception 0x86 code 2 writing 0x0140
  2  the command line is wrong (unknown command or option, an option given
     twice, a malformed or out-of-range number, more values than one request
     carries, a HOST that is not found, upgrade over --udp); the reason, with
     the valid range for a number, and the usage on stderr

Examples:
  vantrel-cli --udp 192.168.1.211 read 0x0008 24
  vantrel-cli --udp 192.168.1.211 write 0x0081 -1200
  vantrel-cli --serial /dev/ttyACM0 meters --json
  vantrel-cli --udp 192.168.1.211 capture --depth 4096 --rate 1M --count 10 --csv wave.csv
  vantrel-cli --udp 192.168.1.211 capture --depth 16K --count 100 --measure --json
  vantrel-cli --udp 192.168.1.211 scan --broadcast 192.168.1.255
  vantrel-cli --serial /dev/ttyACM0 --udp 192.168.1.211 station run line.toml --units 20

"vantrel-cli COMMAND --help" tells more about each command.
)TXT";

struct Entry {
    const char* name;
    const char* text;
};

constexpr Entry kCommands[] = {
    {"read", R"TXT(Usage: vantrel-cli (--udp HOST[:PORT] | --serial PATH) read REG COUNT

Reads COUNT registers (1..1024, and none past 0xFFFF) from register REG with
one 03H request and prints one line per register, address and value in
hexadecimal:
  0x0008 0x0201
  0x0009 0x0000

The link decodes some blocks by their start register, as the desktop program
does, and accepts their reply only at their own size: 0x0008 (24 registers),
0x0040 (18), 0xC000 (232) and 0xFF00 (21). Another size there ends with exit
status 1 ("reply ... not accepted"). The wave blocks (0x2000.. and 0x4000..)
are fetched with capture, not read.

Example: vantrel-cli --udp 192.168.1.211 read 0x0040 18
)TXT"},
    {"write", R"TXT(Usage: vantrel-cli (--udp HOST[:PORT] | --serial PATH) write REG VALUE...

Writes one VALUE to register REG (06H), or several VALUEs to REG, REG+1, ...
in one request (10H, at most 1019 values, and none past 0xFFFF; more are a
usage error). Prints "ok" when the instrument has acknowledged the write.

Values are 0..65535, or -32768..-1 for signed registers (sent as two's
complement). An exception reply, or an acknowledgement of another value or
count than was written, ends with exit status 1, for example
  exception 0x86 code 2 writing 0x0140
  the acknowledgement from 192.168.1.211:30010 does not match:
    06H 0x0140 = 0x0001 written, 06H 0x0140 = 0x0000 acknowledged (one line)

Examples:
  vantrel-cli --udp 192.168.1.211 write 0x0149 1          GPIO line D9 on
  vantrel-cli --udp 192.168.1.211 write 0x0081 -12000     DC output -12 V
  vantrel-cli --udp 192.168.1.211 write 0x0200 1 1        both channels DC
)TXT"},
    {"coils", R"TXT(Usage: vantrel-cli (--udp HOST[:PORT] | --serial PATH) coils FIRST BIT...

Writes the coils FIRST, FIRST+1, ... with one 0FH request, one BIT (0 or 1)
each, at most 8192 coils and none past 65535. Prints "ok" when the
instrument has acknowledged.
Coil n switches the Y output of GPIO line Dn.

Example: vantrel-cli --udp 192.168.1.211 coils 3 1      line D3 output on
)TXT"},
    {"meters", R"TXT(Usage: vantrel-cli (--udp HOST[:PORT] | --serial PATH) meters [--json]
       vantrel-cli (--udp HOST[:PORT] | --serial PATH) meters --watch [--interval MS]
                   [--csv FILE | --json]

Reads the two live blocks (24 registers at 0x0008, then 18 at 0x0040) and
prints what the desktop program's meter and GPIO panels show: the eight
readings with their formats and units, the raw ADC value beside each of the
first seven, and the X and Y rows of the GPIO lines as bits D9..D0.

  --json    the same as one JSON object: "meters" (name, value, unit, text,
            adc), "gpio" (x and y as D9..D0 bit texts and as words)

--watch reads the meters (24 registers at 0x0008) every MS milliseconds
(--interval, 50 to 3600000, default 1000) until SIGINT (Ctrl-C) or SIGTERM,
and prints one line per reading: the time in UTC and the eight readings as
the meter panel shows them. Each line is written whole and flushed.
  --json       one JSON object per line instead: "time_utc" and each meter
               by its column name below, as a number
  --csv FILE   the readings into FILE instead: "#" lines (format
               vantrel-meters 1, the program, interval_ms), the columns
               time_utc,ch1_voltage_v,ch2_voltage_v,load_voltage_v,
               load_current_ma,tvcc_voltage_v,tvcc_current_ma,
               ntc_resistance_kohm,ntc_temperature_degc
               and one row per reading
A reading that does not come within MS and the read's time-out of 1 s (a
pulled cable, an instrument that stops answering) is a gap: the readings go
on when the instrument answers again, and the gap is told then, once, on
stderr as "gap: N ms without a reading, from TIME to TIME" (and in the CSV
file as the same text in a "#" line before the next row). When stopped, "readings: N" and "gaps: G" go to
stderr (to stdout with --csv) and the exit status is 0.
)TXT"},
    {"capture",
     R"TXT(Usage: vantrel-cli (--udp HOST[:PORT] | --serial PATH) capture [--depth N] [--rate HZ]
                   [--count K] [--csv FILE] [--measure [--json]]
                   [--fft FILE [--window NAME]]
                   [--record DIR [--every N] [--max-mb M]]

Sets the sample depth (0x0207) and rate (0x0206), then runs K waveform cycles
of the link (write 0x021C, the CH1 blocks, the CH2 blocks, the live blocks)
and prints
  captures: K
  captures_per_s: R
R is the number of captures per second, from switching the cycle on to the
K-th capture.

  --depth N    samples per channel: 1024 (default), 2048, 4096, 8192, 16384
               (also 1K, 2K, 4K, 8K, 16K)
  --rate HZ    sample rate in Hz or as the oscilloscope lists it: 100, 200,
               500, 1K, 2K, 5K, 10K, 20K, 50K, 100K, 200K, 500K, 1M (default),
               2M, 5M, 10M, 20M
  --count K    number of captures (default 1); 0: until SIGINT or SIGTERM
  --csv FILE   write the last capture to FILE as a capture file: header
               lines starting with "#" (docs/capture-format.md), the column
               line "time_s,ch1_v,ch2_v" and one row per sample,
               time_s = i / rate
  --measure    measure every capture (both channels and between them) and
               print the measurements as each capture comes, and their
               statistics before the summary (below)
  --json       with --measure: one JSON object per line instead (below)
  --fft FILE   write the spectrum of the last capture to FILE: a header
               "frequency_hz,ch1_vrms,ch2_vrms,ch1_dbv,ch2_dbv" and one row
               per bin from 0 Hz to half the rate; RMS volts of the sine
               each bin stands for, and the same in dB referred to 1 V RMS
  --window NAME  the window of --fft: rectangular, hann (default), hamming,
               blackman-harris, flat-top

Measurements (--measure). Each is named in snake case ending with its unit:
  min_v, max_v, peak_to_peak_v, mean_v, rms_v, ac_rms_v (RMS about the mean),
  high_v, low_v (the flat top and bottom from the histogram, else max and
  min), amplitude_v (high - low), middle_v, positive_overshoot_percent,
  negative_overshoot_percent, period_s, frequency_hz (from every edge of the
  capture), positive_width_s, negative_width_s, positive_duty_percent,
  negative_duty_percent, rise_time_s, fall_time_s (10 % to 90 %),
  cycle_mean_v, cycle_rms_v (over whole periods), area_v_s, cycle_area_v_s
and between the channels delay_s (CH1's first rising edge to CH2's nearest,
at 50 %) and phase_deg. Edges are crossings of middle_v. In the high-side
current mode CH1's levels are milliamperes under the same names.
A value that cannot be measured (no edge, less than one period, an edge
between two samples, no samples) is printed as "— (reason)" in the text,
null in JSON.

With --json every capture gives one line
  {"capture": N, "ch1": {"min_v": ..., ...}, "ch2": {...}, "between":
  {"delay_s": ..., "phase_deg": ...}}
in the order above, and the run ends with one line in place of the summary:
  {"captures": K, "captures_per_s": R, "statistics": {"ch1": {"min_v":
  {"mean": ..., "min": ..., "max": ..., "standard_deviation": ...,
  "count": C}, ...}, "ch2": {...}, "between": {...}}}
(with --count 0 also "gaps" and "longest_gap_ms" after captures_per_s).
C counts the captures that measured that value; at 0 the four numbers are
null. These names are kept from release to release.

A set-up write the link gives up unanswered is sent again, three times in
all. --timeout applies to each capture: the run fails when no capture arrives
in that time. A capture the link gives up (a request in it went unanswered
in time, or a reply came out of turn) is fetched again, up to four tries in a
row. None of its samples is kept: a run that then gets its captures exits
with status 0, and its CSV file holds the samples of one capture only. When
four tries in a row fail, the run ends with exit status 1 and no CSV file,
naming the request that had no good reply in each try:
  no good reply from 192.168.1.211:30010 to 0x2000 in capture 1 (4 tries): run given up
With more than one capture and stderr a terminal, "capture N of K" shows the
progress there.

--count 0 runs until it is stopped with SIGINT (Ctrl-C) or SIGTERM and then
prints the summary with two more lines, gaps: G and longest_gap_ms: L, and
exits with status 0. Such a run rides through a pulled USB cable (the port
is opened again every 500 ms) and an instrument that stops answering: a
capture that the link gives up is fetched again, and every gap of 1 s or more
between captures is told on stderr when captures resume ("gap: N ms without a
capture, ..."), as is every --timeout without a capture meanwhile. Not with
--csv or --fft.

  --record DIR  record into DIR while the run lasts: every capture (or every
                N-th) as its own capture file, DIR/YYYYMMDDTHHZ/capture-TIME-K.csv
                (a folder per hour, UTC), and every meter reading as a row
                of DIR/meters-TIME.csv (a new log every hour and at 16 MiB)
  --every N     record captures 1, 1+N, 1+2N, ... (default 1: all)
  --max-mb M    stop recording once the files together would pass M MiB

A capture file is written as NAME.part and renamed once it is on the disk, a
log row is written whole or not at all: a crash or a pulled plug leaves no
damaged file. The time the instrument is away (port lost, not answering, or
no reading for 2 s) is a line "# gap from TIME: WHY" in the log, and "# gap
end TIME: S s without readings" when readings come again. A full disk (less
than 16 MiB free) or --max-mb stops the recording with a line on stderr
("recording stopped: ..."); the captures go on. The summary then has four
more lines: recorded_captures, recorded_logs, recorded_bytes, recorded_gaps.
)TXT"},
    {"scan", R"TXT(Usage: vantrel-cli --udp HOST[:PORT] scan [--broadcast ADDR] [--wait MS] [--json]

Broadcasts the device scan (03H read of 21 registers at 0xFF00 for every
instrument) to ADDR on PORT and prints one line per answer, in arrival order,
as the desktop program's device list shows it:
  MAC = 00-11-22-33-44-55,IP = 192.168.1.211,HardVer = 0100,SoftVer = 0203
An instrument that answers twice is listed twice. No answer: exit status 1.

  --broadcast ADDR   broadcast address (default 255.255.255.255); use your
                     network's, e.g. 192.168.1.255
  --wait MS          how long to collect answers (default 500). The link takes
                     answers from anyone during its 100 ms scan window; later
                     ones only from HOST.
  --json             the answers as a JSON array with all their details
                     (cpu_id, mac, versions, ip, netmask, gateway, port,
                     system_ip, system_port)

HOST need not be an instrument (PORT is what the scan uses); give the address
of one you know, or any address of the network. The scan needs the network:
with --serial it is refused.
)TXT"},
    {"lua run",
     R"TXT(Usage: vantrel-cli (--udp HOST[:PORT] | --serial PATH) lua run TEXT [--listen PORT]
                   [--wait MS]

Sends TEXT (GBK-encoded, at most 2032 bytes) as a Lua command (65H) for the
instrument to run at once, waits for the instrument to acknowledge it, and
prints what arrives on the UDP listener until the wait ends. The instrument
prints to UDP port 777 of this computer. No acknowledgement within --timeout,
or an exception reply, ends with exit status 1.

  --listen PORT   listener port (default 777, which needs root on Linux)
  --wait MS       how long to listen after the acknowledgement (default 1000)

Put "--" before a TEXT that starts with "--", and the options before "--":
  vantrel-cli --udp 192.168.1.211 lua run --wait 500 -- '--[[note]] beep()'
Example: vantrel-cli --udp 192.168.1.211 lua run 'print("hello")'
)TXT"},
    {"lua download", R"TXT(Usage: vantrel-cli (--udp HOST[:PORT] | --serial PATH) lua download FILE

Downloads the bytes of the Lua program FILE to the instrument in 64H blocks
of at most 1024 bytes and prints the program's message:
  下载成功                 every block acknowledged (exit status 0)
  通信超时，下载失败       a block unacknowledged for 500 ms (stderr, exit status 1)
A file that cannot be opened ("文件打开失败") or is larger than 32768 bytes
("文件过大(>32K)") is refused with exit status 1.
)TXT"},
    {"calib dump", R"TXT(Usage: vantrel-cli (--udp HOST[:PORT] | --serial PATH) calib dump

Reads the calibration table (232 registers at 0xC000) and prints it in the
38 lines of the calibration window's log: the head, the CH1 and CH2 ranges,
load voltage and currents, TVCC voltage, current and setting, the DAC points
and the NTC points.
)TXT"},
    {"calib save", R"TXT(Usage: vantrel-cli (--udp HOST[:PORT] | --serial PATH) calib save FILE

Backs the calibration table up: reads the instrument's CPU id (the first 12
bytes of the device record, 21 registers at 0xFF00) and the 232 registers at
0xC000, and writes FILE, replacing it only once it is complete. FILE is UTF-8
text:
  vantrel-calib 1
  cpu-id 3F00 1A22 0B51 3337 3530 3039
  C000 449A 5000 0000 0000 4561 C000 4120 0000
  ...                       29 rows of eight registers, C000 to C0E0
Every number is four hexadecimal digits; blank lines and lines starting with
"#" are ignored. The table follows as comments, as calib dump prints it.
)TXT"},
    {"calib load",
     R"TXT(Usage: vantrel-cli (--udp HOST[:PORT] | --serial PATH) calib load FILE [--any-unit]

Restores a table saved with calib save. The whole FILE is checked first; a
malformed or incomplete file is refused with the line at fault and nothing is
sent. Then:
  1. reads the instrument's CPU id; a file of another unit is refused unless
     --any-unit is given
  2. switches calibration mode on (0xBFFF = 1)
  3. writes the table with 10H: the CH1 and CH2 ranges, then the rest
  4. reads the 232 registers back and compares them with the file
  5. switches calibration mode off (0xBFFF = 0) on every way out once step 2
     was sent, also when its acknowledgement was lost; an unacknowledged
     switch is sent again, three times in all
Any register that reads back otherwise ends with exit status 1 and one line
per register on stderr, e.g. "C004: 449A in the file, 0000 read back". A
load that fails ends with exit status 1, its reason and a line saying whether
the table was restored and whether calibration mode off was acknowledged:
  the table was not restored; calibration mode off (0xBFFF = 0) acknowledged

  --any-unit   load the file into an instrument whose CPU id differs
)TXT"},
    {"calib mode", R"TXT(Usage: vantrel-cli (--udp HOST[:PORT] | --serial PATH) calib mode on|off

Switches the instrument's calibration mode on (writes 1 to 0xBFFF) or off
(writes 0), as "打开校准" and "关闭校准" of the calibration window do.
Prints "ok" when the instrument acknowledges.
)TXT"},
    {"calib reset", R"TXT(Usage: vantrel-cli (--udp HOST[:PORT] | --serial PATH) calib reset

Fills the instrument's calibration table with computed values (writes the
reset code 0x55AA to 0xBFFF), as "初始化校准参数" does. There is no
question first: back the table up with calib save before. Afterwards the
inputs must be calibrated again, or the table restored with calib load.
)TXT"},
    {"gen start",
     R"TXT(Usage: vantrel-cli (--udp HOST[:PORT] | --serial PATH) gen start [--type T] [--vpp MV]
                   [--offset MV] [--freq HZ] [--duty PCT] [--count N]

Starts the waveform generator: writes its ten registers at 0x0100 with one
10H request, run flag 1, as "开始输出" does. Prints "ok" when the instrument
acknowledges. An option not given takes the value the desktop program's box
shows at start.

  --type T       sine (default), square, triangle or none
  --vpp MV       peak-to-peak amplitude in millivolts, 0..65535 (default 10000)
  --offset MV    DC offset in millivolts, -32768..32767 (default 0)
  --freq HZ      frequency in hertz, 0..4294967295 (default 1000)
  --duty PCT     duty cycle in percent, 0..100 (default 50)
  --count N      number of waves, 0..4294967295, then the output holds its
                 last level; 0 (default) plays on without end

The low and high levels, offset -/+ half the amplitude, must lie within
-32768..32767 mV. A value outside its range, levels outside theirs, or a
value that is no whole number is a usage error (exit status 2), and nothing
is sent.

Example: vantrel-cli --udp 192.168.1.211 gen start --vpp 2000 --freq 1000
)TXT"},
    {"gen stop", R"TXT(Usage: vantrel-cli (--udp HOST[:PORT] | --serial PATH) gen stop

Stops the waveform generator: writes the ten registers at 0x0100 with the
start-up settings and run flag 0, as "停止输出" does.
)TXT"},
    {"dc volt", R"TXT(Usage: vantrel-cli (--udp HOST[:PORT] | --serial PATH) dc volt MV

Sets the DC output voltage: writes MV (millivolts, -32768..32767) to 0x0081.
The value buttons of the desktop program go from -12000 to 12000. A value
outside the register is a usage error (exit status 2) and nothing is sent.

Example: vantrel-cli --udp 192.168.1.211 dc volt -3000
)TXT"},
    {"dc curr", R"TXT(Usage: vantrel-cli (--udp HOST[:PORT] | --serial PATH) dc curr UA

Sets the DC output current: writes UA (microamperes, 0..65535) to 0x0083.
The value buttons of the desktop program go from 0 to 21000. A value outside
the register is a usage error (exit status 2) and nothing is sent.
)TXT"},
    {"tvcc", R"TXT(Usage: vantrel-cli (--udp HOST[:PORT] | --serial PATH) tvcc VOLTS

Sets the TVCC supply to VOLTS, one of 0, 1.2, 1.5, 1.8, 2.5, 2.8, 3.0, 3.3,
3.6, 3.9, 4.2, 4.5, 4.8, 5.0 (5 and 5.00 name 5.0). Writes the millivolts the
desktop program writes for that choice to 0x0085: the volts in single
precision times 1000, truncated, so 3.3 writes 3299.
)TXT"},
    {"clock sync", R"TXT(Usage: vantrel-cli (--udp HOST[:PORT] | --serial PATH) clock sync

Writes this computer's local date and time (year, month, day, hour, minute,
second) to the instrument's clock registers 0x0180..0x0185 in one 10H request.
Prints "同步时钟" at once and "写寄存器成功" when the instrument acknowledges.
)TXT"},
    {"upgrade", R"TXT(Usage: vantrel-cli --serial PATH upgrade FILE [--batch N]

Writes the firmware image FILE (at most 2097152 bytes, sent byte for byte)
into the instrument over its USB port: file information, sector erase, the
image in 512-byte records, the end of the transfer and a reset. Prints each
step's message, the progress (a bar on a terminal, a "进度：N%" line per
percent otherwise) and a result line per unit:
  unit 1: cpu 0123456789ABCDEF01234567, 300000 bytes, 2.4 s, ok

--batch N  upgrade N units one after another: after each transfer (no reset)
           wait for the USB cable to be pulled and the next unit plugged in,
           for as long as it takes.

Each line is written as it happens, also into a pipe or a file. The upgrade
runs over --serial only; over --udp it is a usage error (exit status 2).

A port that goes away during the upgrade of a single unit ("串口已断开") is
opened again every 500 ms and the upgrade goes on; when it is not back within
--timeout (default 3000 ms) the run ends with exit status 1 and the reason.
SIGINT or SIGTERM ends the run at once with "units done: D of N (K ok, F
failed)" and exit status 1.

Exit status 0 only when every unit was upgraded; 1 when one failed, the run
was stopped or the file was refused ("文件过大" above 2097152 bytes).
)TXT"},
    {"station run",
     R"TXT(Usage: vantrel-cli [--serial PATH] [--udp HOST[:PORT]] station run PLAN
           [--db URL] [--units N] [--station NAME] [--operator NAME] [--retest]
           [--lua-port PORT]

Runs the production plan PLAN (a TOML file; docs/station.md) on N units
(default 1) connected one after another, and records every unit's run. Both
interfaces may reach the same unit: the upgrade goes over --serial, Lua
output comes over --udp, everything else goes over --serial when it is given.
A step that needs an interface not given fails with that reason.

Prints a line per step as it ends ("  4. dc: FAIL (0.05 s): ch1_voltage 2.31 V
in [1.9, 2.1]"), a line per unit ("unit 2: cpu 0123456789ABCDEF01234567 FAIL")
and at the end the line's figures: units, passed, refused, first-pass yield
and units per hour. Between units it prints "connect unit N of M" and waits,
for as long as it takes, until the unit is gone (its cable pulled, or no
answer over the network) and the next one answers.

A failed step skips the unit's remaining steps unless the plan says go_on.
A unit pulled during a step is recorded as interrupted and the line goes on
with the next unit. A plan whose identify step asks for a serial number
reads it from standard input (typed, or from a barcode scanner).

--db URL         where the records go (memory: keeps them for this run)
--units N        units to run, 1..100000
--station NAME   this station's name in the records
--operator NAME  the operator's name in the records
--retest         run a unit whose CPU id has passed already; without it such
                 a unit is refused
--lua-port PORT  the UDP port the Lua output comes to (default 777)

SIGINT or SIGTERM ends the run after the current step; the unit's run is
recorded as interrupted.

Exit status 0 only when every unit passed; 1 when one did not, was refused,
or the run was stopped; a plan that cannot be read is named with its file,
line and what is wrong (exit status 1).
)TXT"},
    {"station report",
     R"TXT(Usage: vantrel-cli station report [--db URL] [--since DATE] [--unit CPUID]
                                 [--csv FILE | --html FILE]

Reads the records the production stations wrote and prints the yield per day
(UTC) and station: units, runs, passed, failed, interrupted, the first-pass
yield (units whose first run of the day at that station passed) and the
yield (units with a passing run). No instrument is needed.

  --db URL       where the records are (default: station.sqlite in the current
                 folder):
                   sqlite:PATH
                   postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME
                 without a password in the URL, PGPASSWORD or ~/.pgpass gives it
  --since DATE   only runs started on DATE (YYYY-MM-DD, UTC) or later
  --unit CPUID   only that unit's runs (24 hexadecimal digits, blanks allowed);
                 also lists them one a line
  --csv FILE     write the yield table as CSV instead
  --html FILE    write the yield table as HTML instead, or with --unit the
                 unit's certificate: its last run with firmware, calibration as
                 found and as left, and every measurement against its limits
                 (prints to PDF from a browser); its earlier runs listed

Exit status 0 when the report was made; 1 when the database cannot be read or
has no run of --unit.

Examples:
  vantrel-cli station report --since 2026-12-01
  vantrel-cli station report --db postgresql://line@db.local/records --csv yield.csv
  vantrel-cli station report --unit 3F001A220B51333735303039 --html unit.html
)TXT"},
};

}  // namespace

QString GeneralUsage() {
    return QString::fromUtf8(kGeneral);
}

std::optional<QString> CommandHelp(const QString& command) {
    if (command.isEmpty()) {
        return GeneralUsage();
    }
    QString group;
    for (const Entry& e : kCommands) {
        const QString name = QString::fromUtf8(e.name);
        if (name == command) {
            return QString::fromUtf8(e.text);
        }
        // A group ("lua") shows the help of each of its commands.
        if (name.startsWith(command + QLatin1Char(' '))) {
            group +=
                (group.isEmpty() ? QString() : QStringLiteral("\n")) + QString::fromUtf8(e.text);
        }
    }
    if (!group.isEmpty()) {
        return group;
    }
    return std::nullopt;
}

QString UsageFor(const QString& command) {
    return CommandHelp(command).value_or(GeneralUsage());
}

}  // namespace vantrel::cli
