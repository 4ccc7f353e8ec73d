// Models: the ".mesh" reader (little-endian counts, fixed-point vertices in thousandths, 16-bit
// triangle indices), the shared lookup through the asset cache, drawing and reload after restore.
#include "render/renderer/model.h"

#include "platform/files/asset_manager.h"
#include "platform/files/file.h"
#include "platform/log.h"
#include "render/renderer/renderer.h"
#include "render/renderer/vertex_set.h"

#include <cstring>

namespace
{
// Each vertex record is eight 16-bit fixed-point values (8 × 2 = 16 bytes), and each triangle
// record is three 16-bit indices (3 × 2 = 6 bytes).
constexpr int kVertexFileBytes = 16;
constexpr int kTriangleFileBytes = 6;

// Deleter for the file handle in Init, so DestroyFile runs on every return path, early ones
// included.
struct FileCloser
{
    void operator()(TFile* file) const { DestroyFile(file); }
};

// Reads exactly `count` bytes; a short read means the file was cut.
bool ReadExactly(TFile* file, void* out, int count)
{
    // A zero count succeeds without calling FileRead, so a mesh with no vertices and no triangles
    // still reads as whole.
    return count == 0 || FileRead(file, out, count) == count;
}

uint16_t U16At(const uint8_t* p)
{
    // Little-endian: bytes 0x34, 0x12 give 0x1234.
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

float FixedAt(const uint8_t* p)
{
    // The 16 bits are read as signed, then divided by 1000: bytes 0x18, 0xFC give -1000, so -1.0.
    // The range is -32.768 to 32.767.
    return static_cast<float>(static_cast<int16_t>(U16At(p))) / 1000.0f;
}
} // namespace

// A cached asset is reused only when its kind matches. Otherwise a new model is loaded, and it is
// added to the cache only if it loads.
std::shared_ptr<TModel> TModel::Get(const TString& name)
{
    TAssetManager* manager = GetAssetManager();
    if (manager)
    {
        std::shared_ptr<TAsset> found = manager->GetAsset(name);
        if (found && found->IsKindOf(GetClassId()))
            return std::static_pointer_cast<TModel>(found);
    }
    auto model = std::make_shared<TModel>();
    // A failed load returns null and caches nothing, so a later call tries the file again.
    if (!model->Init(name))
        return nullptr;
    if (manager)
        manager->AddAsset(name, model);
    return model;
}

bool TModel::Init(const TString& name)
{
    // Reset first, so a name refused early leaves no mesh from an earlier load.
    mMesh.reset();
    if (name.Find(".mesh") < 0)
        return false;
    std::unique_ptr<TFile, FileCloser> file(OpenFile(name.c_str(), 0));
    if (!file)
    {
        Log("TModel::Init: Failed to load %s", name.c_str());
        return false;
    }
    mMesh = std::make_unique<TMeshData>();
    char magic[4] = {};
    if (!ReadExactly(file.get(), magic, 4) || std::memcmp(magic, "TRIS", 4) != 0)
        return false;

    // Every read is checked and every index must name a vertex: a damaged file would otherwise
    // leave zeros in the mesh, or make the draw read past the vertex array.
    uint8_t counts[4];
    bool whole = ReadExactly(file.get(), counts, 4);
    std::vector<uint8_t> bytes;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    if (whole)
    {
        vertexCount = U16At(counts);
        // The second count is triangles, at three indices each. For example, counts 04 00 02 00
        // give 4 vertices and 6 indices, so a body of 4 × 16 + 2 × 6 = 76 bytes. At most the body
        // is 65535 × 22 bytes, which fits the int passed to ReadExactly.
        indexCount = 3u * U16At(counts + 2);
        bytes.resize(static_cast<size_t>(vertexCount) * kVertexFileBytes +
                     static_cast<size_t>(indexCount / 3) * kTriangleFileBytes);
        whole = ReadExactly(file.get(), bytes.data(), static_cast<int>(bytes.size()));
    }
    // The index block follows all the vertex records.
    const uint8_t* indexBytes = bytes.data() + static_cast<size_t>(vertexCount) * kVertexFileBytes;
    bool indicesInRange = true;
    // Each index must be below vertexCount. The loop is skipped when a read came up short.
    for (uint32_t i = 0; whole && i < indexCount; ++i)
        indicesInRange = indicesInRange && U16At(indexBytes + 2 * i) < vertexCount;
    if (!whole || !indicesInRange)
    {
        Log("TModel::Init: Damaged mesh file %s", name.c_str());
        mMesh.reset();
        return false;
    }

    mMesh->mVertices.resize(vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const uint8_t* p = bytes.data() + static_cast<size_t>(v) * kVertexFileBytes;
        TModelVertex& out = mMesh->mVertices[v];
        // The eight values are taken in file order and fill TModelVertex in its member order.
        out = {FixedAt(p),     FixedAt(p + 2),  FixedAt(p + 4),  FixedAt(p + 6),
               FixedAt(p + 8), FixedAt(p + 10), FixedAt(p + 12), FixedAt(p + 14)};
    }
    mMesh->mIndices.resize(indexCount);
    for (uint32_t i = 0; i < indexCount; ++i)
        mMesh->mIndices[i] = U16At(indexBytes + 2 * i);
    mMesh->mFileName = name;
    return true;
}

void TModel::Draw()
{
    TRenderer* renderer = TRenderer::Existing();
    // Draws nothing without a mesh, without indices or without a renderer; Existing never creates
    // one.
    if (!mMesh || mMesh->mIndices.empty() || !renderer)
        return;
    // A temporary vertex set is made on each draw and released straight after.
    TVertexSet* set = TVertexSet::CreateUnlit(mMesh->mVertices.data(), mMesh->GetVertexCount());
    renderer->DrawIndexedVertices(kTriangleList, *set, mMesh->mIndices.data(),
                                  mMesh->GetIndexCount());
    TVertexSet::Release(set);
}

void TModel::OnDeviceRestore()
{
    if (!mMesh)
        return;
    // The name is copied first because Init resets mMesh, which owns mFileName.
    const TString name = mMesh->mFileName;
    Init(name);
}
