#pragma once
// Changes what is at a file's name right after the program has checked the
// file and before it reads it, through the check's hook: the swap that
// another user or program could make at that moment, made deterministic.
// Unix only; one at a time, in the thread that checks.
#include "non_regular_files.h"
#include "platformpaths.h"

#include <QFile>
#include <QString>

class SwapAfterCheck
{
public:
    // Run once, on the first check of the path; true when it swapped.
    using Swap = bool (*)(const QString &path);

    SwapAfterCheck(const QString &path, Swap swap)
    {
        target() = path;
        action() = swap;
        swapped() = false;
        CheckedFile::setCheckedHook(&run);
    }
    ~SwapAfterCheck()
    {
        CheckedFile::setCheckedHook(nullptr);
        target().clear();
    }
    SwapAfterCheck(const SwapAfterCheck &) = delete;
    SwapAfterCheck &operator=(const SwapAfterCheck &) = delete;

    // Whether the file was checked, and so swapped.
    bool happened() const { return swapped(); }

private:
    static QString &target()
    {
        static QString path;
        return path;
    }
    static Swap &action()
    {
        static Swap swap = nullptr;
        return swap;
    }
    static bool &swapped()
    {
        static bool done = false;
        return done;
    }
    static void run(const QString &path)
    {
        if (swapped() || path != target())
            return;
        swapped() = action()(path);
    }
};

// The checked file moves to "<name>.checked" and a FIFO takes its place.
class FifoAfterCheck : public SwapAfterCheck
{
public:
    explicit FifoAfterCheck(const QString &path)
        : SwapAfterCheck(path, &putFifo)
    {
    }

private:
    static bool putFifo(const QString &path)
    {
        return QFile::rename(path, path + QStringLiteral(".checked")) && specialfiles::makeFifo(path);
    }
};
