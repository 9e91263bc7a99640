#pragma once
// The scene's classes by name, for headers that only point or refer to them. A file that uses
// their members includes their own headers (GameObject.h, Transform.h, Scene.h, ...).

namespace meadow {

class Object;
template <class T>
class Ref;
class Component;
class GameObject;
class Transform;
class Scene;
class SceneSystem;
class Prefab;

}  // namespace meadow
