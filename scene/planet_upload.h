#pragma once

// The planet's GL buffers: building and uploading the six faces, and deleting the buffers.

#include <cstdint>

// Builds the six faces one after the other and uploads each into its vertex
// and index buffer (faceBuffers); each face's arrays are freed before the next.
void uploadPlanet(int32_t stripWidth, bool restart);

// Deletes the twelve face buffers.
void deletePlanetBuffers();
