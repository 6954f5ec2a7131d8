// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class TKelbrin;
class TFormEditor;

// A screen reader names each control after its label or its purpose, and
// the keyboard reaches what the mouse does.
void makeAccessible(TKelbrin& window);
void makeAccessible(TFormEditor& editor);
