// The known objects of a synthesised scan and what the synthesiser and the
// accuracy check need to know about them: where a horizontal ray first meets
// the surface, and how far a point lies from it.
//
// Coordinates are those of the cloud quorvellintax writes: x and y horizontal
// in the object's own frame (the turntable turns it), z the height, growing
// downwards as the program's row heights do; lengths in CAMERA_DISTANCE's
// unit. Every object stands upright; all but the box are symmetric about the
// turn axis (x = y = 0).
#ifndef QUORVELLINTAX_TOOLS_SYNTH_SHAPES_H_
#define QUORVELLINTAX_TOOLS_SYNTH_SHAPES_H_

#include <string>

enum class ShapeKind { kCylinder, kVase, kSphere, kBox };

// The box's own width and depth, where its centre stands and how far it is
// turned, each where given; what is not given comes from the shape's radius
// (see boxFrame).
struct BoxPlacement {
  bool sized = false;
  double width = 0, depth = 0;  // along the box's own x and y axes
  bool placed = false;
  double centreX = 0, centreY = 0;
  bool turned = false;
  double turnDeg = 0;  // about the vertical, from the x axis towards y
};

struct Shape {
  ShapeKind kind = ShapeKind::kVase;
  double radius = 0.06;  // cylinder, sphere; the vase's widest radius; the box's size
  double height = 0.17;  // cylinder, vase, box (the sphere's is 2 * radius)
  double zCentre = 0;    // height of the middle of the object
  BoxPlacement box;      // the box's size, place and turn where given
};

// An object of the default size (fits the default scanner's view) centred
// at height zCentre.
inline Shape makeShape(ShapeKind kind, double zCentre) {
  Shape shape;
  shape.kind = kind;
  shape.zCentre = zCentre;
  return shape;
}

// "cylinder", "vase", "sphere" or "box"; false for any other name.
bool parseShapeKind(const std::string& name, ShapeKind* kind);
const char* shapeName(ShapeKind kind);

// Heights of the object's top and bottom (zTop < zBottom).
double shapeTop(const Shape& shape);
double shapeBottom(const Shape& shape);

// The vase's radius at height z (between its top and bottom): a waisted body,
// half to all of `radius`.
double vaseRadius(const Shape& shape, double z);

// The box: half sizes along its own axes, its centre and its turn about the
// vertical. What the shape's BoxPlacement does not give is derived from
// radius R: 1.5 R by 0.9 R, centred at (0.35 R, 0.15 R), turned 25 degrees,
// off the axis so that no turn of the turntable maps it onto itself.
struct BoxFrame {
  double halfX, halfY;
  double centreX, centreY;
  double turnRad;
};
BoxFrame boxFrame(const Shape& shape);

// The largest distance of the box's corners from the turn axis.
double boxReach(const BoxFrame& box);

// Signed distance from (x, y, z) to the surface: negative inside.
double surfaceDistance(const Shape& shape, double x, double y, double z);

// Where a horizontal ray from (originX, originY) at height z, direction
// (dirX, dirY) of unit length, first meets the surface at a distance t > 0.
// normalX, normalY is the outward horizontal normal there.
struct RayHit {
  double t;
  double normalX, normalY;
};
bool intersectHorizontalRay(const Shape& shape, double originX, double originY, double z,
                            double dirX, double dirY, RayHit* hit);

// The object's horizontal slice at one height, worked out once for the many
// rays of a picture row.
struct CrossSection {
  bool present;   // the height meets the object
  bool isBox;     // a rectangle (box) rather than a disc about the axis
  double radius;  // the disc's
  BoxFrame box;
  double cosTurn, sinTurn;  // of the box's turn
};
CrossSection crossSection(const Shape& shape, double z);
bool intersectCrossSection(const CrossSection& section, double originX, double originY, double dirX,
                           double dirY, RayHit* hit);

#endif  // QUORVELLINTAX_TOOLS_SYNTH_SHAPES_H_
