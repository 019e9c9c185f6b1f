/*
 * Sums the process count, renderer count, resident memory and CPU time of this program's
 * descendant processes, read from /proc. A first pass reads each numbered /proc entry's stat file
 * for its parent, CPU time and resident pages, and its command line for its process kind, building
 * a table by pid. A second pass walks each process's parent chain through that table, and adds the
 * process to the totals only when the walk reaches this program's pid.
 */
#include "BrowserProcesses.h"

#include <QDir>
#include <QFile>

#include <map>

#include <unistd.h>

namespace testsupport {

BrowserProcesses browserProcesses()
{
    struct Process {
        int parent = 0;
        double residentMB = 0, cpuMs = 0;
        bool renderer = false, zygote = false;
    };
    std::map<int, Process> all;
    // Clock ticks per second convert the tick counts for user and system time to milliseconds. The
    // page size turns resident pages into megabytes.
    const double ticks = double(::sysconf(_SC_CLK_TCK));
    const double pageMB = double(::sysconf(_SC_PAGESIZE)) / (1024 * 1024);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // Entries that are not numbers, or processes that exit before their stat file opens, are
        // skipped.
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The command name in parentheses may contain spaces or a ')', so the fields start two
        // characters after the last ')'. Field 0 is then the state, 1 the parent pid, 11 and 12
        // user and system ticks, and 21 resident pages.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // Short lines and zombies (state Z) are left out.
        if (fields.size() < 22 || fields.at(0) == "Z")
            continue;
        Process process;
        process.parent = fields.at(1).toInt();
        process.cpuMs = double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000.0 / ticks;
        process.residentMB = fields.at(21).toDouble() * pageMB;
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // The command line's arguments are NUL-separated; a substring search still finds a flag in
        // any one of them.
        const QByteArray arguments = command.open(QIODevice::ReadOnly) ? command.readAll() : QByteArray();
        process.renderer = arguments.contains("--type=renderer");
        process.zygote = arguments.contains("--type=zygote");
        all[pid] = process;
    }
    BrowserProcesses found;
    const int self = int(::getpid());
    for (const auto& [pid, process] : all) {
        bool descendant = false;
        // The walk starts at the parent, so this program itself is never counted. It stops at pid
        // 1, at a parent missing from the table (taken as 0), or on finding this program's pid.
        for (int up = process.parent; up > 1 && !descendant; up = all.count(up) ? all[up].parent : 0)
            descendant = up == self;
        if (!descendant)
            continue;
        ++found.count;
        // Only the direct parent is checked for being a zygote.
        const bool forkedByZygote = all.count(process.parent) && all[process.parent].zygote;
        found.renderers += process.renderer || forkedByZygote ? 1 : 0;
        found.residentMB += process.residentMB;
        found.cpuMs += process.cpuMs;
    }
    return found;
}

} // namespace testsupport
