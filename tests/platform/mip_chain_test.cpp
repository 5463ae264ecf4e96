// The chain's image: every level's texels and frame are what they were when
// the smaller levels stood in one column beside level 0 (recorded as a hash
// of each framed level, on a table of shapes: wide, tall, square, one texel,
// rims clear, opaque and mixed), every framed level lies inside the image
// and clear of the others, and a wide or tall texture's image is not mostly
// empty.
#include "platform/mip_chain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/texture.h"

namespace vd {
namespace {

enum class Rim { Clear, Solid, Mixed };

// Texels from a fixed pseudo-random sequence, the rim as asked.
std::shared_ptr<Texture2D> Noise(int w, int h, Rim rim) {
  auto t = Texture2D::Create(w, h);
  t->filterMode = FilterMode::Bilinear;
  uint32_t s = 12345u + static_cast<uint32_t>(w) * 31u + static_cast<uint32_t>(h) * 7u +
               static_cast<uint32_t>(rim);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s = s * 1664525u + 1013904223u;
      Color32 c{static_cast<uint8_t>(s >> 24), static_cast<uint8_t>(s >> 16),
                static_cast<uint8_t>(s >> 8), static_cast<uint8_t>(s)};
      const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      if (edge && rim == Rim::Clear) c.a = 0;
      if (edge && rim == Rim::Solid) c.a = 255;
      t->SetPixel32(x, y, c);
    }
  return t;
}

// FNV-1a over a level's texels and its frame, row by row.
uint64_t FramedHash(const MipImage& m, const MipLevel& l) {
  constexpr int f = MipImage::kFrame;
  uint64_t h = 1469598103934665603ull;
  for (int y = l.y - f; y < l.y + l.height + f; ++y)
    for (int x = l.x - f; x < l.x + l.width + f; ++x) {
      const Color32 c =
          m.pixels[static_cast<size_t>(y) * static_cast<size_t>(m.width) + static_cast<size_t>(x)];
      for (uint8_t b : {c.r, c.g, c.b, c.a}) h = (h ^ b) * 1099511628211ull;
    }
  return h;
}

TEST(MipChain, LevelsKeepTheirTexelsAndFramesAndLieApartInAnImageWithLittleWaste) {
  struct Case {
    int w, h;
    Rim rim;
    std::vector<uint64_t> levels;  // framed-level hashes, level 0 first
  };
  const Case cases[] = {
      {624,
       38,
       Rim::Clear,
       {0x5a176f945017f3a8ull, 0xf16e6a4a90e8be32ull, 0xa64c0a0dcde1a56cull, 0xa5c7b5d1f8914df4ull,
        0xf23c891764057902ull, 0x1e3b3a7b7eb4db2eull, 0xd8a699200dfc414eull, 0x3152fe7b3217709dull,
        0xf995ee2470d588e5ull, 0x78972e8d21615f95ull, 0xe6d2b653f22c8ac8ull, 0x6a3a5a7d6ed552efull,
        0x6ff46d983d3f0838ull, 0xdedac9cb9fb0d385ull, 0xe3f61bc187c44792ull, 0xf2fe528a42e04545ull,
        0x5d24c97a59019f89ull, 0x253b1a8bb2fe684aull, 0x62c6654e79c739f4ull}},
      {1, 1, Rim::Solid, {0x1dc5c53a6dc6b492ull}},
      {1,
       9,
       Rim::Mixed,
       {0x9e6fc2eca713dd1eull, 0x95f70121c3889e9aull, 0xc48481e0dd001097ull, 0xf43e021b3b608eceull,
        0x8b11265f5ef1c313ull, 0xfb9328de1e0ada5aull}},
      {40,
       3,
       Rim::Solid,
       {0xaf370a79e85eee1full, 0x97680f5ff0a6b7dbull, 0x102d656a0b9a1ce6ull, 0x218ce1a6c1357842ull,
        0x1789e56b3e59e0c4ull, 0x31c9d0de03893dcfull, 0x4f3f6e54b309850aull, 0xe06cf22770ce39fcull,
        0xb20652eb580eac50ull, 0x14eabfa90c30ef0bull, 0x1f70f5e312a46fbfull}},
      {48,
       48,
       Rim::Clear,
       {0xcfaf85d1bef6e24dull, 0x120fcddc793c1bbdull, 0x51cdb5721b1e2178ull, 0xb914e60372d527cbull,
        0x059a47a60bf1a6abull, 0xd2ed119448e6acbfull, 0x0684e1b95e8317d7ull, 0x7867039a1e35abfeull,
        0x63f5472abc72a310ull, 0xbb83a3d88e9f38a1ull, 0x11ee1e84490da0d9ull}},
      {17,
       200,
       Rim::Mixed,
       {0xb1c2c7adeef4c2bfull, 0xdf64cbb0338b2cc8ull, 0x1a697377d378ad84ull, 0x726735c3d9831a58ull,
        0xe41f9405043920a9ull, 0xecc9bc44b010cfadull, 0xbb74543b59d10023ull, 0xf4989072fa6612efull,
        0x7d3b855551d3c5edull, 0x73410270f08d2bb9ull, 0xfcefbc6957059309ull, 0xece47a88e1b045d4ull,
        0xc4f122ed30e30ff3ull, 0xc0c1dd16917ff343ull, 0xb853adec4108e275ull}},
      {64,
       64,
       Rim::Solid,
       {0x6eb2a0fd325440c8ull, 0x6838aca6c95d1d81ull, 0x5d1ed5b4dbd1485bull, 0xb0f83c80ca6fd236ull,
        0x1a69c0cbfebe82ceull, 0x5721aeac91bef920ull, 0x8beaf107ecdf5683ull, 0xd399f23261729b36ull,
        0x910529039f2ce116ull, 0xed3f8e5ba0d40419ull, 0xc51770a962647c83ull,
        0xf254900d8ad0d709ull}},
      {301,
       29,
       Rim::Mixed,
       {0x6cb1b08a9a5b5ed4ull, 0x4e7e83e95ed3f5e5ull, 0x9ceca0c56401d9c0ull, 0x6bacec388138d3b3ull,
        0x5f7e91a335333e66ull, 0x428535ace6ee2cd6ull, 0x6a43c57a8d72502full, 0xdacdb89761ee7b0full,
        0xad357ecdd7f1370bull, 0x9a46a826ee4ef1a6ull, 0xe677c0979c6a929dull, 0xae81be3964d86631ull,
        0xfc7189fb34312b23ull, 0x4384841e4ff50ce3ull, 0x1b030ef67ca04b2bull,
        0xdcb03540c24ac8e2ull}},
  };
  constexpr int f = MipImage::kFrame;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    const MipImage m = MipImage::Build(*Noise(c.w, c.h, c.rim));
    ASSERT_EQ(m.levels.size(), c.levels.size());
    ASSERT_EQ(m.pixels.size(), static_cast<size_t>(m.width) * static_cast<size_t>(m.height));
    int64_t framed = 0;
    for (size_t k = 0; k < m.levels.size(); ++k) {
      const MipLevel& l = m.levels[k];
      SCOPED_TRACE(testing::Message() << "level " << k);
      ASSERT_GE(l.x, f);
      ASSERT_GE(l.y, f);
      ASSERT_LE(l.x + l.width + f, m.width);
      ASSERT_LE(l.y + l.height + f, m.height);
      EXPECT_EQ(FramedHash(m, l), c.levels[k]);
      framed += static_cast<int64_t>(l.width + 2 * f) * (l.height + 2 * f);
      for (size_t j = 0; j < k; ++j) {
        const MipLevel& o = m.levels[j];
        const bool apart = l.x + l.width + f <= o.x - f || o.x + o.width + f <= l.x - f ||
                           l.y + l.height + f <= o.y - f || o.y + o.height + f <= l.y - f;
        EXPECT_TRUE(apart) << "overlaps level " << j;
      }
    }
    // The column beside level 0 left a line of text's image over 60% empty.
    EXPECT_LE(static_cast<int64_t>(m.width) * m.height, framed * 13 / 10);
  }
}

}  // namespace
}  // namespace vd
