#pragma once

class TKarvex_MainForm;

// The keys of the main window's icon-only commands: each page's tool bar commands work from their
// lists by a key their tool tips name (Insert adds, Return edits, Delete deletes, ...), and the side
// bar's buttons have theirs.
void AddMainWindowKeys(TKarvex_MainForm& form);
