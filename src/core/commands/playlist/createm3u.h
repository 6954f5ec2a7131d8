// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/batchframe.h"

#include <string>

namespace kelbrin {

// The Create .m3u command: the folder playlist and the parent playlist of the
// file list's folder, one line per selected file in list order. Nothing is
// written when no file is selected. `artistText` is taken whole.
BatchResult runCreateM3u(BatchContext& context, const std::string& artistText);

}  // namespace kelbrin
