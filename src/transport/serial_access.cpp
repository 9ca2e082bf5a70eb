#include "transport/serial_access.h"

#include <QCoreApplication>
#include <QFile>

#ifdef __unix__
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <vector>
#endif

namespace vantrel {
namespace {

// usermod and newgrp take a group id where the group has no name.
QString GroupText(const SerialAccessFacts& f) {
    return f.group.isEmpty() ? QString::number(f.groupId) : f.group;
}

bool GroupMayOpen(unsigned mode) {
    return (mode & 060U) == 060U;
}

#ifdef __unix__
// The link looks these up on its own thread: the reentrant forms only.
struct Account {
    QString name;  // empty when the id has no entry
    gid_t primaryGroup = 0;
};

Account AccountOf(uid_t uid) {
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return {};
    }
    return {QString::fromLocal8Bit(found->pw_name), found->pw_gid};
}

QString GroupName(gid_t gid) {
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return {};
    }
    return QString::fromLocal8Bit(found->gr_name);
}

// The groups the user database gives the account (its primary group and
// every group that lists it), which a new login session starts with.
bool AccountInGroup(const Account& account, gid_t gid) {
    if (account.name.isEmpty()) {
        return false;
    }
    const QByteArray name = account.name.toLocal8Bit();
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (getgrouplist(name.constData(), account.primaryGroup, groups.data(), &count) < 0) {
        // Too small: count now says how many there are.
        groups.resize(static_cast<std::size_t>(count));
        if (getgrouplist(name.constData(), account.primaryGroup, groups.data(), &count) < 0) {
            return false;
        }
    }
    groups.resize(static_cast<std::size_t>(count));
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

bool SessionInGroup(gid_t gid) {
    if (getegid() == gid) {
        return true;
    }
    const int count = getgroups(0, nullptr);
    if (count <= 0) {
        return false;
    }
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = getgroups(count, groups.data());
    groups.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}
#endif

}  // namespace

std::optional<SerialAccessFacts> LookUpSerialAccess(const QString& path) {
#ifdef __unix__
    const QByteArray node = QFile::encodeName(path);
    struct stat st {};
    if (::stat(node.constData(), &st) != 0) {
        return std::nullopt;
    }
    // The effective ids decide an open, as they do here.
    if (::faccessat(AT_FDCWD, node.constData(), R_OK | W_OK, AT_EACCESS) == 0) {
        return std::nullopt;
    }
    SerialAccessFacts f;
    f.path = path;
    f.groupId = st.st_gid;
    f.group = GroupName(st.st_gid);
    f.owner = AccountOf(st.st_uid).name;
    f.mode = st.st_mode & 07777U;
    const Account self = AccountOf(geteuid());
    f.user = self.name;
    f.accountInGroup = AccountInGroup(self, st.st_gid);
    f.sessionInGroup = SessionInGroup(st.st_gid);
    return f;
#else
    (void)path;
    return std::nullopt;
#endif
}

QString SerialAccessMessage(const SerialAccessFacts& f, const QString& platformText) {
    const QString group = GroupText(f);
    const QString user = f.user.isEmpty() ? QStringLiteral("$USER") : f.user;
    const QString mode = QStringLiteral("%1").arg(f.mode, 4, 8, QLatin1Char('0'));
    if (!GroupMayOpen(f.mode)) {
        // Joining the group would not help: the mode keeps the group out.
        return QCoreApplication::translate(
                   "Transport",
                   "%1：%2（所有者“%3”，组“%4”，权限 %5）只有所有者能打开；执行“sudo chmod g+rw "
                   "%2”后组“%4”即可打开，直到设备重新插入")
            .arg(platformText, f.path, f.owner.isEmpty() ? QStringLiteral("?") : f.owner, group,
                 mode);
    }
    if (f.sessionInGroup) {
        // The group is not the reason (an access list, a security module).
        return QCoreApplication::translate("Transport", "%1：%2（组“%3”，权限 %4）拒绝本账户“%5”")
            .arg(platformText, f.path, group, mode, user);
    }
    if (f.accountInGroup) {
        return QCoreApplication::translate(
                   "Transport",
                   "%1：%2 属于组“%3”；账户“%4”已在组内，但本次登录早于加入该组：请注销后重新登录"
                   "（或在用“newgrp %3”打开的终端里启动本程序）")
            .arg(platformText, f.path, group, user);
    }
    return QCoreApplication::translate(
               "Transport",
               "%1：%2 属于组“%3”，账户“%4”不在组内；执行“sudo usermod -aG %3 %4”加入该组，"
               "然后注销并重新登录")
        .arg(platformText, f.path, group, user);
}

QString SerialOpenErrorText(const QString& path, const QString& platformText) {
    const std::optional<SerialAccessFacts> facts = LookUpSerialAccess(path);
    return facts ? SerialAccessMessage(*facts, platformText) : platformText;
}

}  // namespace vantrel
