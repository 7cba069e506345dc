#pragma once
// The suite's temporary files, at fixed paths on the operator's Windows
// workstation ("c:/TEMP/DAV5Edade.log4", "C:\temp\error.png"). Elsewhere
// they go into a folder private to the user: never the shared temporary
// folder, where any local user may put a FIFO or a link in their place, and
// never the file-system root or a folder relative to the working folder.
#include <QString>

namespace TasksProgress {

// Off Windows, the private folder for those files, without a closing
// separator: "Quillmere Vadidaro/qhvx" in the user's cache home, which is
// "XDG_CACHE_HOME" when that is an absolute path, else "$HOME/.cache" when
// HOME is one. The variable's bytes are used as they are: one that a file
// name cannot hold unchanged (bytes that are not UTF-8), or that names the
// file-system root, gives no folder, and so does neither being absolute.
// Like C:\temp, and unlike the runtime folder (a small memory-backed folder
// emptied at log-out), it outlives the session, so that the log of a failed
// run is still there afterwards.
//
// The cache home is made with mode 0700 when missing (with the folders above
// it), and used only while it is a folder of the user's or root's that
// others cannot change (not writable by them, or sticky, as a shared 1777
// folder). A cache home of the user's own that its group may change (0775,
// made under umask 002) is used when that group is the user's private
// group: the user's primary group, named as the user, with no other member
// listed. "Quillmere Vadidaro" and "qhvx" are made in it with mode 0700
// when missing, and used only while each is a folder (not a symbolic link)
// of the user's own; a wider mode is narrowed to 0700 before anything below
// it is looked at. Checked on every call. Empty when no such folder can be
// had, and on Windows; problem, when given, then tells why in one line.
QString privateTempFolder(QString *problem = nullptr);

// A fixed Windows temporary file path: unchanged on Windows; elsewhere its
// file name in privateTempFolder(), or empty when there is no such folder
// (problem as there).
QString tempFilePath(const QString &windowsPath, QString *problem = nullptr);

} // namespace TasksProgress
