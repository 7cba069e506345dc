#pragma once
// Puts a FIFO in a file's place right after the program has checked the file
// and before it reads it, through the check's hook: the swap that another
// user could make at that moment, made deterministic. The checked file moves
// to "<name>.checked". Unix only; one at a time, in the thread that checks.
#include "non_regular_files.h"
#include "platformpaths.h"

#include <QFile>
#include <QString>

class FifoAfterCheck
{
public:
    explicit FifoAfterCheck(const QString &path)
    {
        target() = path;
        swapped() = false;
        CheckedFile::setCheckedHook(&swap);
    }
    ~FifoAfterCheck()
    {
        CheckedFile::setCheckedHook(nullptr);
        target().clear();
    }
    FifoAfterCheck(const FifoAfterCheck &) = delete;
    FifoAfterCheck &operator=(const FifoAfterCheck &) = delete;

    // Whether the file was checked, and so swapped.
    bool happened() const { return swapped(); }

private:
    static QString &target()
    {
        static QString path;
        return path;
    }
    static bool &swapped()
    {
        static bool done = false;
        return done;
    }
    static void swap(const QString &path)
    {
        if (swapped() || path != target())
            return;
        swapped() = QFile::rename(path, path + QStringLiteral(".checked")) && specialfiles::makeFifo(path);
    }
};
