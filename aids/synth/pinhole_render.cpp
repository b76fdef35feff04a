/*
 * Renders a scan's frames by casting rays from a pinhole camera and writes them as pairs of JPEG
 * files. writePinholeScan shares the frames among threads; renderPinholeFrame builds both rasters
 * of a frame from the rows pinholeRow gives it, and laserLight adds the laser's part for each ray
 * that hits. Levels stay in floating point until the noise is added, and are rounded once. Each
 * worker has its own rasters, and the workers share only the failure flag and message.
 */
#include "aids/synth/pinhole_render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>

#include "aids/synth/picture_parts.h"
#include "scan/frame_names.h"

namespace {

// The laser's light is taken out to this many sigmas from the sheet.
constexpr double kSheetReach = 8;

// Whether anything of the object stands between a surface point and the
// laser's source.
bool shadowed(const PinholeScan& scan, const TableTurn& turn, const Vec3& point,
              const Vec3& towards, double distance) {
  SurfaceHit blocker;
  // The small start distance, scaled to the scene, keeps the point's own surface from blocking it,
  // and the end distance leaves out what lies beyond the source. Only whether there is a hit
  // matters, not which.
  return firstHit(scan.scene, turn, point, towards, 1e-7 * scan.scene.scale, distance, false,
                  &blocker);
}

// The laser light (red, green, blue) a surface point sends back.
void laserLight(const PinholeScan& scan, const TableTurn& turn, const SurfaceHit& hit,
                double light[3]) {
  const PinholeRig& rig = scan.rig;
  const double across = dot(rig.laserNormal, hit.point - rig.laserPoint) / rig.laserSigma;
  // Written as a negated test so that a NaN is turned away too. At 8 sigmas the factor is
  // exp(-32), about 1e-14, so the cut does not show and spares the shadow ray.
  if (!(std::fabs(across) < kSheetReach)) return;
  const Vec3 toSource = rig.laserSource - hit.point;
  const double distance = norm(toSource);
  const Vec3 towards = (1 / distance) * toSource;
  const double incidence = dot(hit.normal, towards);
  if (!(incidence > 0) || shadowed(scan, turn, hit.point, towards, distance)) return;
  // Dividing by 255 turns the albedo into a fraction: a red albedo of 255, lit head-on at the
  // sheet's centre, gets the full stripePeak.
  const double level = scan.picture.stripePeak * incidence * std::exp(-across * across / 2) / 255;
  light[0] += level * hit.albedo.red;
  light[1] += level / 4 * hit.albedo.green;
  light[2] += level / 4 * hit.albedo.blue;
}

}  // namespace

void pinholeRow(const PinholeScan& scan, int frame, int row, RowLight* light) {
  const PinholeRig& rig = scan.rig;
  const size_t width = static_cast<size_t>(rig.camera.width);
  light->colour.assign(width * 3, 0);
  light->laser.assign(width * 3, 0);
  const TableTurn turn = tableTurn(frameTurnRad(frame, scan.frames));
  const int n = scan.supersample;
  const double share = 1.0 / (n * n);
  for (size_t x = 0; x < width; ++x) {
    double colour[3] = {0, 0, 0}, laser[3] = {0, 0, 0};
    // One ray in each of the n x n cells of the pixel, each moved within
    // its cell so that no two share a column or a row of the n^2 x n^2
    // grid: an edge along the picture's rows or columns then shades its
    // pixels in steps of 1 / n^2, not 1 / n.
    for (int sy = 0; sy < n; ++sy) {
      for (int sx = 0; sx < n; ++sx) {
        // Whole coordinates are pixel centres. With n = 3, the rays of the cells with sx = 0 fall
        // 1/18, 3/18 and 5/18 of a pixel from the left edge as sy goes from 0 to 2.
        const double u = static_cast<double>(x) - 0.5 + (sx + (sy + 0.5) / n) / n;
        const double v = row - 0.5 + (sy + (sx + 0.5) / n) / n;
        Vec3 direction;
        SurfaceHit hit;
        if (!pixelRay(rig, u, v, &direction) ||
            !firstHit(scan.scene, turn, rig.centre, direction, 0, INFINITY, true, &hit)) {
          // A ray that meets nothing adds background to the color picture and no laser light, but
          // still counts in the mean.
          colour[0] += BACKGROUND_COLOUR.red;
          colour[1] += BACKGROUND_COLOUR.green;
          colour[2] += BACKGROUND_COLOUR.blue;
          continue;
        }
        // Lit from the camera, as the model's pictures are.
        const double shade = 0.35 + 0.65 * std::max(0.0, -dot(hit.normal, direction));
        colour[0] += hit.albedo.red * shade;
        colour[1] += hit.albedo.green * shade;
        colour[2] += hit.albedo.blue * shade;
        laserLight(scan, turn, hit, laser);
      }
    }
    for (int c = 0; c < 3; ++c) {
      // Divides by all n * n rays, so a laser stripe met by 4 of 9 rays gives 4/9 of their mean
      // level.
      light->colour[3 * x + c] = colour[c] * share;
      light->laser[3 * x + c] = laser[c] * share;
    }
  }
}

void renderPinholeFrame(const PinholeScan& scan, int frame, std::vector<unsigned char>* laser,
                        std::vector<unsigned char>* color) {
  const int width = scan.rig.camera.width, height = scan.rig.camera.height;
  laser->assign(static_cast<size_t>(width) * height * 3, 0);
  color->assign(static_cast<size_t>(width) * height * 3, 0);
  const uint64_t key = frameNoiseKey(scan.picture.seed, frame);
  RowLight light;
  for (int y = 0; y < height; ++y) {
    pinholeRow(scan, frame, y, &light);
    for (int x = 0; x < width; ++x) {
      const size_t at = (static_cast<size_t>(y) * width + x) * 3;
      double noise[3];
      // Both pictures use the frame's key; the picture number 0 or 1 gives them different noise at
      // the same pixel.
      pixelNoise(key, 0, x, y, noise);
      for (int c = 0; c < 3; ++c) {
        (*laser)[at + c] =
            toByte(light.colour[3 * x + c] * AMBIENT + light.laser[3 * x + c] + noise[c]);
      }
      pixelNoise(key, 1, x, y, noise);
      for (int c = 0; c < 3; ++c) (*color)[at + c] = toByte(light.colour[3 * x + c] + noise[c]);
    }
  }
}

bool writePinholeScan(const std::string& dir, const PinholeScan& scan, int frameSkip, int threads,
                      std::string* error) {
  // hardware_concurrency may return 0 when the count is unknown; the next line raises that to one
  // worker, and allows no more workers than frames.
  if (threads <= 0) threads = static_cast<int>(std::min(32u, std::thread::hardware_concurrency()));
  threads = std::max(1, std::min(threads, scan.frames));
  std::atomic<bool> failed(false);
  std::mutex firstFailure;
  std::string failure;
  // Worker t takes frames t, t + threads and so on: of 10 frames on 4 workers, worker 1 renders 1,
  // 5 and 9. No frame is rendered twice, so rendering needs no lock.
  const auto work = [&](int first) {
    std::vector<unsigned char> laser, color;
    std::string message;
    for (int i = first; i < scan.frames && !failed; i += threads) {
      renderPinholeFrame(scan, i, &laser, &color);
      const int number = i * frameSkip;
      const int w = scan.rig.camera.width, h = scan.rig.camera.height;
      if (!writeJpeg(dir + "/" + laserImageName(number), w, h, 3, laser, scan.picture.jpeg,
                     &message) ||
          !writeJpeg(dir + "/" + colorImageName(number), w, h, 3, color, scan.picture.jpeg,
                     &message)) {
        const std::lock_guard<std::mutex> lock(firstFailure);
        // exchange lets only the first failure store its message. The other workers see the flag
        // before their next frame and stop; files already written stay.
        if (!failed.exchange(true)) failure = message;
      }
    }
  };
  std::vector<std::thread> workers;
  for (int t = 1; t < threads; ++t) workers.emplace_back(work, t);
  // The calling thread is worker 0, so one thread fewer is started.
  work(0);
  // The workers refer to this function's locals, so they must end before it returns; after the
  // joins `failure` can be read without the lock.
  for (std::thread& worker : workers) worker.join();
  if (failed) {
    if (error != nullptr) {
      *error = failure;
    } else {
      std::fprintf(stderr, "%s\n", failure.c_str());
    }
  }
  return !failed;
}
