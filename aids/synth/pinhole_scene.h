// What the synthesiser's pinhole camera and laser see: the object (one of
// the shapes, or a printed chessboard) standing on the turntable and turning
// with it, and the back wall, met by general 3-D rays. World frame and units
// as pinhole_rig.h (table surface at z = 0); the shapes keep their program
// coordinates (shapes.h), reached by the map (x, y, z) -> (x, -y, bottom - z).
#ifndef QUORVELLINTAX_TOOLS_SYNTH_PINHOLE_SCENE_H_
#define QUORVELLINTAX_TOOLS_SYNTH_PINHOLE_SCENE_H_

#include <cstddef>
#include <vector>

#include "aids/synth/picture_parts.h"
#include "aids/synth/pinhole_rig.h"
#include "aids/synth/shapes.h"
#include "camera/scanner_camera.h"

// Albedos of the printed board: its white paper and margin, its dark
// squares, and its plain back, as levels 0 .. 255.
constexpr double BOARD_WHITE = 0.9 * 255;
constexpr double BOARD_DARK = 0.07 * 255;
constexpr double BOARD_BACK = 0.5 * 255;

constexpr size_t PROFILE_PIECES = 4096;

struct PinholeScene {
  Shape shape;  // in program coordinates, as the command line placed it
  bool chessboard = false;
  int boardColumns = 9, boardRows = 6;  // inner corners
  double square = 0;
  // The board's front normal at frame 0 (towards the camera) and its
  // horizontal axis (the camera's right), in the object frame.
  Vec3 boardNormal, boardAcross;
  double boardWidth = 0, boardHeight = 0;  // with the white margin of one square
  double boardOffset = 0;                  // the face's distance from the axis, along boardNormal
  double wallDistance = 0;                 // behind the axis; 0 for none
  Vec3 wallAway;                           // horizontal, from the camera towards the axis
  // The upright cylinder about the axis that holds the object at every turn.
  double reach = 0, top = 0;
  double vaseSlope = 1;      // bound on |d (distance to the vase's side) / d t| along a unit ray
  double vaseCurvature = 0;  // bound on the profile's |d^2 r / d z^2|
  // The vase's radius and its slope d r / d z at PROFILE_PIECES + 1 heights
  // from its top down, interleaved.
  std::vector<double> profile;
  double scale = 1;  // the object's size, for tolerances
};

PinholeScene makePinholeScene(const Shape& shape, const PinholeOptions& options,
                              double laserOffsetDeg, double wallDistance);

enum class SurfaceKind { kObject, kBoardFront, kBoardBack, kWall };

struct SurfaceHit {
  double t = 0;  // along the ray's unit direction
  Vec3 point;    // world
  Vec3 normal;   // world, unit, on the side the ray came from
  SurfaceKind kind = SurfaceKind::kObject;
  Rgb albedo = {0, 0, 0};  // the surface's colour, 0 .. 255
  int cell = -1;           // the object's checker cell, -1 elsewhere
};

// The table turned by an angle: the object stands turned by -angle about z.
struct TableTurn {
  double cosine, sine;
};
TableTurn tableTurn(double turnRad);

// The first surface the ray origin + t direction (unit) meets for
// tMin < t < tMax, with the table turned by `turn`. withWall: the wall
// counts too.
bool firstHit(const PinholeScene& scene, const TableTurn& turn, const Vec3& origin,
              const Vec3& direction, double tMin, double tMax, bool withWall, SurfaceHit* hit);

// The printed board's inner corner (i, j), i along its columns from the
// camera's left, j up from the bottom, in the object frame.
Vec3 boardCorner(const PinholeScene& scene, int i, int j);

// A world point of an object frame point, with the table turned by `turn`.
Vec3 worldFromObject(const Vec3& object, const TableTurn& turn);

#endif  // QUORVELLINTAX_TOOLS_SYNTH_PINHOLE_SCENE_H_
