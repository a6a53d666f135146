// Local variables of a thread: shallow binding with a save stack per procedure frame.
#pragma once

class tLogoLocaltab;

// The thread state's own table (created with a frame, so locals can be declared at once).
tLogoLocaltab* CreateLocalTable();
void DestroyLocalTable(tLogoLocaltab* table);
