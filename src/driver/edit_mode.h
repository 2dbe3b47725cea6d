// Edit mode: the xboard set-up dialogue.
#pragma once

// Reads the set-up lines after "edit" up to the closing "." and sets the
// position up from them.
void EditMode();
