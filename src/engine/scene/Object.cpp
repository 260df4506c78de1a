/*
 * Keeps the object tree, the active state that flows down it and the cached world matrices. A
 * change of activation or pose is pushed from an object to its descendants at once, while a matrix
 * is rebuilt only when read, pulling in its ancestors first. Hooks and destruction are left to the
 * scene, whose root list takes the place of children_ for objects without a parent.
 */
#include "engine/scene/Object.h"

#include <algorithm>
#include <array>

#include "base/Errors.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

// A copy of a short list of pointers held on the stack, spilling to the heap only past its
// inline room: switching an object on or off on the judging path allocates nothing.
template <class T>
class Snapshot {
 public:
  static constexpr std::size_t kInline = 16;
  void Add(T* item) {
    if (size_ < kInline)
      inline_[size_] = item;
    else
      spill_.push_back(item);
    ++size_;
  }
  std::size_t Size() const { return size_; }
  // Item 15 is the last one inline; item 16 is read from spill_[0].
  T* operator[](std::size_t i) const { return i < kInline ? inline_[i] : spill_[i - kInline]; }

 private:
  std::array<T*, kInline> inline_{};
  std::vector<T*> spill_;
  std::size_t size_ = 0;
};

}  // namespace

Object::Object(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

Object::~Object() = default;

Object* Object::Create(std::string name, Object* parent) {
  // A child joins its parent's scene, whichever scene is current, because a tree never spans two
  // scenes.
  Scene& scene = parent ? parent->OwnerScene() : Scene::Current();
  return scene.CreateObject(std::move(name), parent);
}

void Object::Destroy(Object* object) {
  if (object) object->scene_->MarkForDestruction(object);
}

void Object::Destroy(Component* component) {
  if (component) component->Owner().scene_->MarkForDestruction(component);
}

void Object::Adopt(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  // The owner is set and the component stored before the scene hears of it, so code run from
  // ComponentAdded can already use Owner() and find it on the object.
  raw->owner_ = this;
  components_.push_back(std::move(component));
  scene_->ComponentAdded(raw);
}

void Object::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  UpdateActivation(parent_ ? parent_->activeInHierarchy_ : true);
}

void Object::UpdateActivation(bool parentActive) {
  bool now = parentActive && activeSelf_;
  // Descendants depend on this object only through activeInHierarchy_, so nothing below needs a
  // visit when it stays the same. Under an inactive parent, SetActive(true) therefore changes
  // activeSelf_ alone.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  // Hooks may add components and children: both lists are walked as they were.
  Snapshot<Behaviour> behaviours;
  for (const auto& c : components_)
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) behaviours.Add(b);
  for (std::size_t i = 0; i < behaviours.Size(); ++i) {
    if (activeInHierarchy_ != now) break;  // a hook changed the activation again
    if (now)
      scene_->Activate(behaviours[i]);
    else
      scene_->Deactivate(behaviours[i]);
  }
  Snapshot<Object> children;
  for (Object* child : children_) children.Add(child);
  // A hook may have moved a child away, and SetParent has then updated it already, so only those
  // still here are visited. They get the current flag, not `now`, since a hook may have flipped
  // it.
  for (std::size_t i = 0; i < children.Size(); ++i)
    if (children[i]->parent_ == this) children[i]->UpdateActivation(activeInHierarchy_);
}

void Object::SetLayer(int layer) {
  if (layer < 0 || layer > 31) throw tiko::ArgumentOutOfRange("layer", "A layer is a number from 0 to 31.");
  layer_ = layer;
}

Object* Object::Child(int index) const {
  if (index < 0 || index >= ChildCount()) throw tiko::ArgumentOutOfRange("index", "No child at this index.");
  return children_[static_cast<std::size_t>(index)];
}

bool Object::IsChildOf(const Object* ancestor) const {
  // The walk starts at the object itself, so it counts as its own child; SetParent relies on this
  // to refuse an object as its own parent.
  for (const Object* o = this; o; o = o->parent_)
    if (o == ancestor) return true;
  return false;
}

// Unlinks only: pose and activation stay as they were until SetParent has linked the object again
// and refreshes both.
void Object::Detach() {
  auto& siblings = parent_ ? parent_->children_ : scene_->roots_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
}

void Object::SetParent(Object* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // A loop in the tree would make every walk along parent_ endless.
  if (parent && parent->IsChildOf(this)) throw tiko::ArgumentError("An object cannot be parented below itself.");
  if (parent && parent->scene_ != scene_) throw tiko::ArgumentError("Objects of different scenes cannot be parented.");
  // The world pose is read before Detach, because all three values depend on the old parent.
  Vector3 worldPosition = Position();
  Quaternion worldRotation = Rotation();
  Vector3 worldScale = LossyScale();
  Detach();
  parent_ = parent;
  (parent ? parent->children_ : scene_->roots_).push_back(this);
  if (worldPositionStays) {
    if (parent) {
      localPosition_ = parent->InverseTransformPoint(worldPosition);
      localRotation_ = Quaternion::Inverse(parent->Rotation()) * worldRotation;
      Vector3 parentScale = parent->LossyScale();
      // A parent scale of 0 on an axis cannot be undone, so the world value is kept there.
      // Otherwise a world scale of 6 under a parent scale of 2 becomes a local 3.
      auto divide = [](float a, float b) { return b != 0.0f ? a / b : a; };
      localScale_ = {divide(worldScale.x, parentScale.x), divide(worldScale.y, parentScale.y),
                     divide(worldScale.z, parentScale.z)};
    } else {
      localPosition_ = worldPosition;
      localRotation_ = worldRotation;
      localScale_ = worldScale;
    }
  }
  // Needed even when the local placement is kept, since the new parent alone changes the world
  // matrix. It precedes the activation, so hooks read the new pose.
  MarkPoseDirty();
  UpdateActivation(parent ? parent->activeInHierarchy_ : true);
}

int Object::SiblingIndex() const {
  const auto& siblings = parent_ ? parent_->children_ : scene_->roots_;
  return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Object::SetSiblingIndex(int index) {
  auto& siblings = parent_ ? parent_->children_ : scene_->roots_;
  // The object is taken out first, so the index counts among the others: in A, B, C, moving A to 1
  // gives B, A, C.
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  int clamped = std::clamp(index, 0, static_cast<int>(siblings.size()));
  siblings.insert(siblings.begin() + clamped, this);
}

void Object::SetAsLastSibling() {
  const auto& siblings = parent_ ? parent_->children_ : scene_->roots_;
  // This size still includes the object and is one too high after its removal; the clamp brings it
  // to the end.
  SetSiblingIndex(static_cast<int>(siblings.size()));
}

Object* Object::FindDeep(const std::string& name) const {
  for (Object* child : children_) {
    if (child->name_ == name) return child;
    if (Object* found = child->FindDeep(name)) return found;
  }
  return nullptr;
}

Object* Object::Find(const std::string& path) const {
  const Object* current = this;
  std::size_t start = 0;
  while (current && start <= path.size()) {
    std::size_t end = path.find('/', start);
    std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const Object* next = nullptr;
    // Only the first child of a name is followed, with no way back: for "a/b", a second "a" that
    // holds the "b" is not tried.
    for (Object* child : current->children_)
      if (child->name_ == part) {
        next = child;
        break;
      }
    current = next;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return const_cast<Object*>(current == this ? nullptr : current);
}

void Object::MarkPoseDirty() {
  ++poseVersion_;
  if (poseDirty_) return;  // children of a dirty object are dirty already
  poseDirty_ = true;
  for (Object* child : children_) child->MarkPoseDirty();
}

void Object::SetLocalPosition(Vector3 position) {
  localPosition_ = position;
  MarkPoseDirty();
}

void Object::SetLocalRotation(Quaternion rotation) {
  // Rotate multiplies onto the stored value, so normalizing keeps rounding errors from building
  // up.
  localRotation_ = rotation.Normalized();
  MarkPoseDirty();
}

void Object::SetLocalScale(Vector3 scale) {
  localScale_ = scale;
  MarkPoseDirty();
}

const Matrix4x4& Object::LocalToWorld() const {
  if (poseDirty_) {
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    // Reading the parent's matrix cleans the parent too, so a clean object never sits below a
    // dirty one. The early return in MarkPoseDirty depends on that.
    localToWorld_ = parent_ ? parent_->LocalToWorld() * local : local;
    poseDirty_ = false;
  }
  return localToWorld_;
}

Quaternion Object::Rotation() const {
  Quaternion q = localRotation_;
  for (const Object* o = parent_; o; o = o->parent_) q = o->localRotation_ * q;
  return q;
}

Vector3 Object::LossyScale() const {
  Vector3 s = localScale_;
  // Multiplies axis by axis and ignores rotations in between, so the result is approximate when a
  // rotated object sits below a non-uniform scale.
  for (const Object* o = parent_; o; o = o->parent_) s = Vector3::Scale(o->localScale_, s);
  return s;
}

void Object::SetPosition(Vector3 position) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(position) : position);
}

void Object::SetRotation(Quaternion rotation) {
  SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->Rotation()) * rotation : rotation);
}

void Object::LookAt(Vector3 target, Vector3 up) {
  Vector3 direction = target - Position();
  // Closer than about 1e-6 units there is no usable direction, and the rotation stays as it is.
  if (direction.SqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(direction, up));
}

}  // namespace engine
