// A light ray: its ranges and texture, the randomised look and turn, the quad's corners from the
// matrix products, and the draw with the spec's alpha.
#include "game/effects/godray.h"

#include "framework/core/delta_time.h"
#include "framework/core/settings.h"
#include "framework/core/frame_services.h"
#include "framework/transforms/transform_instructions.h"
#include "framework/transforms/transform_manager.h"
#include "render/renderer/renderer.h"
#include "render/renderer/vertex_set.h"
#include "render/textures/texture.h"
#include "script/lua_object_wrapper.h"

#include <cmath>
#include <utility>

namespace
{

// A whole turn in radians. Each rotation runs from start to start plus or minus this.
constexpr float kTurn = 6.28318530718f;

// A missing key reads as 0.
float ReadFloat(const TLuaTable& table, const char* key)
{
    return static_cast<float>(table.GetNumber(key, 0));
}

// The row vector through the matrix's linear part.
TVec3 Linear(const TVec3& v, const TMat4& m)
{
    return TVec3(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                 v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                 v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]);
}

} // namespace

// Two triangles, (0, 1, 2) and (0, 2, 3), cover the quad of the four vertices.
const uint16_t Godray::kIndices[6] = {0, 1, 2, 0, 2, 3};

Godray::Godray(const TLuaTable& description, uint32_t seed)
{
    // Seed 0 asks for the frame time instead. With no clock the seed stays 0.
    if (seed == 0)
    {
        DeltaTime* clock = DeltaTime::Instance();
        seed = clock != nullptr ? clock->GetFrameTime() : 0;
    }
    mRandom.Seed(seed);
    const TString texture = description.GetString("texture");
    if (texture.Length() != 0)
        mTexture = TTexture::Get(texture, 0);
    mDistanceMin = ReadFloat(description, "raydistancemin");
    mDistanceMax = ReadFloat(description, "raydistancemax");
    // The casts to uint8_t make script values outside 0..255 wrap.
    mAlphaMin = static_cast<uint8_t>(ScriptNumberToInt(description.GetNumber("rayalphamin", 0)));
    mAlphaMax = static_cast<uint8_t>(ScriptNumberToInt(description.GetNumber("rayalphamax", 0)));
    mLengthMin = ReadFloat(description, "raylengthmin");
    mLengthMax = ReadFloat(description, "raylengthmax");
    mWidthMin = ReadFloat(description, "raywidthmin");
    mWidthMax = ReadFloat(description, "raywidthmax");
    mAngleMin = ReadFloat(description, "rayanglemin");
    mAngleMax = ReadFloat(description, "rayanglemax");
    // These values become the duration of one TM_Rotate turn in Randomise.
    mRotateTimeMin = ScriptNumberToInt(description.GetNumber("rayrotatespeedmin", 0));
    mRotateTimeMax = ScriptNumberToInt(description.GetNumber("rayrotatespeedmax", 0));

    float umax = 0.0f;
    float vmax = 0.0f;
    if (mTexture != nullptr)
    {
        uint32_t w = 0;
        uint32_t h = 0;
        mTexture->GetSurfaceSize(w, h);
        // Image size over surface size, so the UVs cover only the used part of a padded surface.
        // For example, 200 wide on a 256 surface gives 0.78125. A zero surface size gives 0.
        umax = w != 0 ? static_cast<float>(mTexture->GetWidth()) / static_cast<float>(w) : 0.0f;
        vmax = h != 0 ? static_cast<float>(mTexture->GetHeight()) / static_cast<float>(h) : 0.0f;
    }
    const TVec2 uv[4] = {{0, 0}, {umax, 0}, {umax, vmax}, {0, vmax}};
    for (int i = 0; i < 4; ++i)
        mVertices[i] = {0, 0, 0, 0, 0xFFFFFFFFu, 0, uv[i].x, uv[i].y};
}

Godray::~Godray()
{
    if (TransformManager* transforms = TransformManager::Instance())
        transforms->RemoveTransforms(&mTransform);
}

float Godray::Fraction()
{
    return RandomFloat(mRandom);
}

float Godray::Pick(float min, float max)
{
    // The fraction is drawn before the range check, so a reversed range still uses up one draw and
    // later picks keep their sequence. For example, 10..20 with u = 0.25 gives 12.5.
    const float u = Fraction();
    return max < min ? min : min + u * (max - min);
}

int64_t Godray::PickInt(int64_t min, int64_t max)
{
    const double u = mRandom.NextDouble();
    if (max < min)
        return min;
    // Both ends are included. For example, 0..1 with u = 0.7 gives trunc(0.7 × 2) = 1.
    return min + static_cast<int64_t>(u * static_cast<double>(max - min + 1));
}

void Godray::SetAlpha(uint8_t alpha)
{
    // The low three bytes are kept and the top byte is replaced. For example, alpha 128 turns
    // 0xFFFFFFFF into 0x80FFFFFF.
    for (Vertex& vertex : mVertices)
        vertex.diffuse = (vertex.diffuse & 0x00FFFFFFu) | static_cast<uint32_t>(alpha) << 24;
}

void Godray::Randomise()
{
    // The draws happen in a fixed order (alpha, length, width, angle, distance, start, direction,
    // period). Reordering them changes every ray made from a given seed.
    SetAlpha(static_cast<uint8_t>(PickInt(mAlphaMin, mAlphaMax)));
    mLength = Pick(mLengthMin, mLengthMax);
    mWidth = Pick(mWidthMin, mWidthMax);
    mAngle = Pick(mAngleMin, mAngleMax);
    mDistance = Pick(mDistanceMin, mDistanceMax);
    const float start = kTurn * Fraction();
    mTransform.SetRotationZ(start);
    const int64_t direction = PickInt(0, 1);
    mPeriod = static_cast<int32_t>(PickInt(mRotateTimeMin, mRotateTimeMax));

    TransformManager* transforms = TransformManager::Instance();
    if (transforms == nullptr)
        return;
    // One endless turn at a time: the earlier one goes.
    transforms->RemoveTransforms(&mTransform);
    auto* list = new TM_InstructionList;
    // The turn goes from start to a whole turn either way, set by direction. A period of 0 or less
    // becomes 0, and SetLoopingAll repeats the turn without end.
    list->push_back(new TM_Rotate(mPeriod > 0 ? static_cast<uint32_t>(mPeriod) : 0u, true,
                                  direction == 0 ? start + kTurn : start - kTurn, start, 0, 1.0f));
    transforms->AddTransform(&mTransform, list);
    transforms->SetLoopingAll(&mTransform);
}

void Godray::Update()
{
    // Each corner is the translation row of T(0, length, 0) Rx(angle) T(+-width, distance, 0)
    // Rz(r) (the far ones) or of T(+-width, distance, 0) Rz(r) (the near ones); the rotations
    // carry no translation, so the rows are the offsets pushed through their linear parts.
    TMat4 tilt;
    tilt.RotateX(mAngle);
    TMat4 turn;
    // The corners follow whatever rotation the transform holds when Update is called, so the quad
    // tracks the turn only as often as Update runs.
    turn.RotateZ(mTransform.GetRotationZ());
    const TVec3 reach = Linear(TVec3(0.0f, mLength, 0.0f), tilt);
    const TVec3 corners[4] = {
        Linear(TVec3(mWidth, mDistance, 0.0f), turn),
        Linear(TVec3(-mWidth, mDistance, 0.0f), turn),
        Linear(TVec3(reach.x - mWidth, reach.y + mDistance, reach.z), turn),
        Linear(TVec3(reach.x + mWidth, reach.y + mDistance, reach.z), turn),
    };
    for (int i = 0; i < 4; ++i)
    {
        mVertices[i].x = corners[i].x;
        mVertices[i].y = corners[i].y;
        mVertices[i].z = corners[i].z;
    }
    std::swap(mVertices[0].z, mVertices[3].z);
    std::swap(mVertices[1].z, mVertices[2].z);
}

void Godray::Draw(const TDrawSpec& spec)
{
    TRenderer* renderer = TRenderer::Instance();
    if (renderer == nullptr || mTexture == nullptr)
        return;
    const uint8_t alpha = GetAlpha();
    // The vertex alpha is scaled by the spec's alpha for this draw only. For example, 200 at 0.5
    // draws at 100, and the stored 200 is put back after.
    SetAlpha(static_cast<uint8_t>(static_cast<int32_t>(static_cast<float>(alpha) * spec.mAlpha)));
    renderer->SetTexture(mTexture);
    // A vertex set is built for each draw and released right after it.
    TVertexSet* set = TVertexSet::CreateLit(mVertices, 4);
    renderer->DrawIndexedVertices(kTriangleList, *set, kIndices, 6);
    TVertexSet::Release(set);
    SetAlpha(alpha);
}
