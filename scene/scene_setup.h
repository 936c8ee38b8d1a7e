#pragma once

// The scene's one-time setup and teardown: the light and material, the camera's start, and
// the glyph display lists of the frame line.

// Enables the one light and sets the fixed light and material colours.
void setupLighting();

// Places the camera 600 units above the planet, looking almost straight down.
void placeCamera();

// Builds the 256 glyph display lists of the system font into fontListBase.
void createFontLists();

// Deletes the glyph display lists.
void deleteFontLists();
