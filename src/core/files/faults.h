// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kelbrin::faults {

// The calls of the file layer that can go wrong on a real machine.
enum class Call {
    Open, Read, Write, Seek, Size, Resize, Close, Rename, Remove, CreateTemporary, Link,
    Flush,             // waiting for a file's or a folder's data to reach the disk
    NoReplaceRename,   // Fail: the file system has no rename that refuses to replace
    CreateUnnamed,     // Fail: the file system cannot make a file without a name
    OpenFolder,        // opening a folder that a walk lists or walks into
    Count
};

enum class Effect {
    None,
    Fail,   // the call fails as the system would report it; for Link, as
            // on a file system without hard links
    Short,  // a read or write moves fewer bytes than asked (other calls: Fail)
};

// Tests break each file operation in turn to prove that no command loses or
// half-writes a file. Disks that fill up or vanish at the right moment cannot
// be had on demand, so the layer asks this hook before every system call, in
// one place (calls.cpp). It is a plain pointer, null in the program, and the
// one test on it is a branch that always goes the same way, so the copy loop
// pays nothing measurable. Tests set it (through FaultInjection of their
// support code) and run one command at a time.
using Hook = Effect (*)(Call);
inline Hook hook = nullptr;

inline Effect inject(Call call)
{
    if (hook == nullptr) [[likely]]
        return Effect::None;
    return hook(call);
}

}  // namespace kelbrin::faults
