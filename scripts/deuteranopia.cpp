// A screenshot as a deuteranope sees it: the Machado et al. (2009) matrix for
// deuteranopia at full severity, applied in linear light. For looking at the
// species colours and the colour-vision marks:
//   g++ -O2 -I/usr/include/stb scripts/deuteranopia.cpp -o /tmp/deuteranopia
//   /tmp/deuteranopia shot.png shot-deuteranopia.png
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
#include <cmath>
#include <cstdio>
static double lin(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
static double srgb(double c) {
  c = c < 0 ? 0 : c > 1 ? 1 : c;
  return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}
int main(int argc, char** argv) {
  if (argc != 3) { std::fprintf(stderr, "deuteranopia IN.png OUT.png\n"); return 2; }
  int w, h, n;
  unsigned char* p = stbi_load(argv[1], &w, &h, &n, 3);
  if (!p) return 1;
  const double m[3][3] = {{0.367322, 0.860646, -0.227968},
                          {0.280085, 0.672501, 0.047413},
                          {-0.011820, 0.042940, 0.968881}};
  for (long i = 0; i < static_cast<long>(w) * h; ++i) {
    double c[3], o[3];
    for (int k = 0; k < 3; ++k) c[k] = lin(p[i * 3 + k] / 255.0);
    for (int r = 0; r < 3; ++r) o[r] = m[r][0] * c[0] + m[r][1] * c[1] + m[r][2] * c[2];
    for (int k = 0; k < 3; ++k) p[i * 3 + k] = static_cast<unsigned char>(std::lround(srgb(o[k]) * 255));
  }
  int ok = stbi_write_png(argv[2], w, h, 3, p, w * 3);
  stbi_image_free(p);
  return ok ? 0 : 1;
}
