// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The user's last choice of Gapless for standard streams, kept between runs
// in the program's settings; off until the user first turns it on.
bool rememberedGaplessChoice();
void rememberGaplessChoice(bool gapless);
