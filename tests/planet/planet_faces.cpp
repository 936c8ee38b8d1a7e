#include "planet_faces.h"

#include <memory>

// Builds the six faces on first use and keeps them until the tests end.
const PlanetFaces& planetFaces() {
    static std::unique_ptr<PlanetFaces> faces;
    if (!faces) {
        faces.reset(new PlanetFaces);
        listCubeFaces(faces->normals);
        for (int f = 0; f < 6; ++f) {
            buildFaceGrid(faces->normals[f][0], faces->normals[f][1], faces->normals[f][2]);
            std::memcpy(&faces->grids[f], &faceGrid, sizeof(FaceGrid));
        }
    }
    return *faces;
}

// Slot of the face with outward normal along axis with the given sign.
int faceSlot(int axis, int sign) {
    const PlanetFaces& faces = planetFaces();
    for (int f = 0; f < 6; ++f) {
        if (faces.normals[f][axis] == sign) return f;
    }
    return -1;
}
