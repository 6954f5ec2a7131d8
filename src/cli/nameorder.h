// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/nameorder.h"

#include <memory>
#include <string>

namespace kelbrin::cli {

// Names in the case-insensitive collation of `locale` ("en_US"), by the
// system's tables: ICU on Linux, the system's own on Windows. Null where no
// collator for it can be had, or for the C locale (empty), whose order is
// the plain one.
std::unique_ptr<NameOrder> localeNameOrder(const std::string& locale);

// The order of the user's locale: the collation locale (LC_COLLATE) on
// Linux, the user's locale on Windows; null where that is the plain order.
std::unique_ptr<NameOrder> userNameOrder();

}  // namespace kelbrin::cli
