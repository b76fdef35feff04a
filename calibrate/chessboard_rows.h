// A frame's picture decoded only in a band of rows, those the chessboard's
// corners and the stripe across it are taken from: the band's rows exactly
// as a full decode gives them (the decoder skips the others where it can;
// they are not to be looked at). The whole file is read either way, so a
// damaged one fails as a full read fails.
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_CHESSBOARD_ROWS_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_CHESSBOARD_ROWS_H_

#include <string>

#include "image/image.h"

// Rows first .. last - 1.
struct RowBand {
  int first = 0, last = 0;
};

class PictureRows : public Image {
 public:
  explicit PictureRows(RowBand band) : band(band) {}

  // As JPEG::load, the band's rows alone decoded.
  bool load(const char* fileName) override;
  // As JPEG's.
  const std::string& getFatalError() const { return fatalError; }
  void setLog(std::string* messages) { log = messages; }
  // Whether every row of `rows` was decoded.
  bool holds(RowBand rows) const { return rows.first >= band.first && rows.last <= band.last; }

 private:
  RowBand band;
  std::string fatalError;
  std::string* log = nullptr;
};

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_CHESSBOARD_ROWS_H_
