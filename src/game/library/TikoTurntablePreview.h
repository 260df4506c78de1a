#pragma once
// Stand-in turntable picture of a listening room: it shows the song's cover on its picture and
// remembers the room, size and spin it was given; the rendered turntable replaces it under the
// same name.

#include <memory>
#include <string>

#include "engine/render/Texture.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"

namespace tiko {

class TikoTurntablePreview : public engine::Behaviour {
 public:
  void Size(int width, int height) {
    width_ = width;
    height_ = height;
  }
  void Spin(bool spinning) { spinning_ = spinning; }
  void Show(const std::string& room, std::shared_ptr<engine::Texture> cover) {
    room_ = room;
    if (auto* image = Owner().GetComponent<engine::RawImage>()) image->SetTexture(std::move(cover));
  }
  const std::string& Room() const { return room_; }
  bool Spinning() const { return spinning_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  std::string room_;
  bool spinning_ = false;
  int width_ = 0, height_ = 0;
};

}  // namespace tiko
