#include "scene/planet_upload.h"

#include "planet/face_grid.h"
#include "planet/face_strips.h"
#include "platform/win32.h"

// Builds the six faces one after the other and uploads each into its vertex
// and index buffer (faceBuffers); each face's arrays are freed before the next.
void uploadPlanet(int32_t stripWidth, bool restart) {
    int faces[6][3];
    listCubeFaces(faces);
    for (int f = 0; f < 6; ++f) {
        buildFaceGrid(faces[f][0], faces[f][1], faces[f][2]);
        FaceArrays arrays = buildFaceStrips(faceGrid, stripWidth, restart);

        glGenBuffersARB(1, &faceBuffers.vertexBuffers[f]);
        glBindBufferARB(GL_ARRAY_BUFFER, faceBuffers.vertexBuffers[f]);
        glBufferDataARB(GL_ARRAY_BUFFER, GLsizeiptrARB(faceBuffers.vertexCount) * GLsizeiptrARB(sizeof(ChunkVertex)),
                        arrays.vertices.data(), GL_STATIC_DRAW);
        arrays.vertices = std::vector<ChunkVertex>();

        glGenBuffersARB(1, &faceBuffers.indexBuffers[f]);
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, faceBuffers.indexBuffers[f]);
        glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptrARB(faceBuffers.indexCount) * GLsizeiptrARB(sizeof(uint16_t)),
                        arrays.indices.data(), GL_STATIC_DRAW);
        arrays.indices = std::vector<uint16_t>();
    }
    glBindBufferARB(GL_ARRAY_BUFFER, 0);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Deletes the twelve face buffers.
void deletePlanetBuffers() {
    glDeleteBuffersARB(6, faceBuffers.vertexBuffers);
    glDeleteBuffersARB(6, faceBuffers.indexBuffers);
    for (int f = 0; f < 6; ++f) {
        faceBuffers.vertexBuffers[f] = 0;
        faceBuffers.indexBuffers[f] = 0;
    }
}
