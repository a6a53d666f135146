// The screens' mouse cursors by screen cursor number: 0 the default arrow, the platform's
// shapes below 0 (the numbers of the original's cursor constants), 1 the cursor setmousecursor
// made from a picture or a file, 2 to 25 the program's own cursors (data/cursors: a PNG each,
// its hot spot in the PNG text "HotSpot"). Controls that show a cursor of their own take it
// from here too, so a number means one cursor everywhere. GUI thread only.
#pragma once
#include <QCursor>
#include <cstdint>

#include "core/services/ImageServices.h"

// The cursor of a screen cursor number; unknown numbers give the default arrow.
QCursor ScreenCursor(int32_t number);
// A cursor made from a picture (CreateCursorFromImage: fitted into 32 x 32, in colour, or the
// monochrome kind where colour is false); its hot spot kept inside the picture. False (cursor
// untouched) when the picture is empty or broken.
bool CursorFromPicture(const tPicturePixels& picture, bool colour, QCursor& cursor);
// Screen cursor 1 becomes the cursor, replacing the one before.
void SetCustomScreenCursor(const QCursor& cursor);
// The application shows the cursor of the number over all its windows (0: each window's own).
void ApplyScreenCursor(int32_t number);
