// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/nameorder.h"

#include <QLocale>

#include <memory>

// Names in the case-insensitive collation of `locale` (Qt's QCollator),
// for the folder tree and the file list; null for the C locale, whose order
// is the plain one.
std::unique_ptr<kelbrin::NameOrder> collatorNameOrder(const QLocale& locale);

// The order of the user's collation locale (LC_COLLATE), read as the command
// line reads it, so that both list a folder alike; null where that is the
// plain order.
std::unique_ptr<kelbrin::NameOrder> userNameOrder();
