/*
 * Moves parts of an object's hierarchy along sine waves whose strength and pace come from float
 * parameters. Parameters are stored under a hash of their name; SetFloat writes them, and Advance
 * reads them through the hashes Bind kept for each motion. Entry i of _bound belongs to entry i of
 * motions, and Advance binds again when the sizes differ. Enabling adds the animator to the
 * scene's AnimatorSystem, which calls Advance, and disabling takes it out.
 */
#include "engine/render/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/PortableMath.h"
#include "engine/render/AnimatorSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace meadow {
namespace {
// Tests a child, then its whole subtree, before the next sibling, so the first match in that order
// wins when names repeat. The root itself is not a candidate.
Transform* FindDescendant(Transform& root, const std::string& name) {
    for (Transform* c : root.children()) {
        if (c->gameObject().name == name) return c;
        if (Transform* t = FindDescendant(*c, name)) return t;
    }
    return nullptr;
}
} // namespace

int Animator::StringToHash(std::string_view name) {
    // FNV-1a: stable across runs and platforms, and never 0 for a non-empty name in practice.
    std::uint32_t h = 2166136261u;
    for (char c : name) {
        // The cast keeps bytes above 127 from being sign-extended where char is signed, which
        // would change the hash between platforms.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

Animator::Parameter* Animator::Find(int hash) {
    for (Parameter& p : _parameters)
        if (p.hash == hash) return &p;
    return nullptr;
}
const Animator::Parameter* Animator::Find(int hash) const {
    for (const Parameter& p : _parameters)
        if (p.hash == hash) return &p;
    return nullptr;
}

void Animator::AddParameter(std::string_view name, float defaultValue) {
    const int h = StringToHash(name);
    // An existing parameter keeps its value, so Bind declaring it again does not undo a SetFloat
    // made since Awake.
    if (Find(h)) return;
    _parameters.push_back({h, std::string(name), defaultValue});
}

bool Animator::HasParameter(int hash) const { return Find(hash) != nullptr; }

void Animator::Report(int hash, std::string_view what) const {
    // Setters and getters share this list, so a missing parameter used every frame logs a single
    // line.
    if (std::find(_reported.begin(), _reported.end(), hash) != _reported.end()) return;
    _reported.push_back(hash);
    Log::Diag("animator on '" + gameObject().name + "': " + std::string(what));
}

void Animator::SetFloat(std::string_view name, float value) {
    const int h = StringToHash(name);
    if (Parameter* p = Find(h)) p->value = value;
    else Report(h, "no float parameter named '" + std::string(name) + "'");
}

void Animator::SetFloat(int hash, float value) {
    if (Parameter* p = Find(hash)) p->value = value;
    else Report(hash, "no float parameter with hash " + std::to_string(hash));
}

float Animator::GetFloat(std::string_view name) const {
    const int h = StringToHash(name);
    if (const Parameter* p = Find(h)) return p->value;
    Report(h, "no float parameter named '" + std::string(name) + "'");
    return 0.f;
}

float Animator::GetFloat(int hash) const {
    if (const Parameter* p = Find(hash)) return p->value;
    Report(hash, "no float parameter with hash " + std::to_string(hash));
    return 0.f;
}

void Animator::Awake() {
    // Declared here so that SetFloat works before the first Advance has bound anything. A named
    // weight starts at 0, which holds its motion still until code raises it.
    for (const PartMotion& m : motions) {
        if (!m.weightParameter.empty()) AddParameter(m.weightParameter, 0.f);
        if (!m.rateParameter.empty()) AddParameter(m.rateParameter, 1.f);
    }
}

void Animator::Bind() {
    // Parts resolved again only when the motion list changes size; rest poses are the ones
    // the parts had at that moment.
    for (Bound& b : _bound)
        if (b.part) {
            // Undo the current pose first; otherwise the rest pose read below would include the
            // last swing or bob.
            b.part->SetLocalPosition(b.restPosition);
            b.part->SetLocalRotation(b.restRotation);
        }
    _bound.clear();
    for (const PartMotion& m : motions) {
        Bound b;
        b.part = m.part.empty() ? &transform() : FindDescendant(transform(), m.part);
        if (!b.part) Log::Diag("animator on '" + gameObject().name + "': no part named '" + m.part + "'");
        else {
            b.restPosition = b.part->localPosition();
            b.restRotation = b.part->localRotation();
        }
        if (!m.weightParameter.empty()) {
            AddParameter(m.weightParameter, 0.f);
            b.weight = StringToHash(m.weightParameter);
        }
        if (!m.rateParameter.empty()) {
            AddParameter(m.rateParameter, 1.f);
            b.rate = StringToHash(m.rateParameter);
        }
        // Added even when the part was not found, to keep the indices in step with motions. Cycles
        // start again from 0.
        _bound.push_back(b);
    }
    _boundFor = motions.size();
}

void Animator::Advance(float dt) {
    // _boundFor starts at the largest size_t, so the first call binds.
    if (_boundFor != motions.size()) Bind();
    // Several motions may act on one part: start each part from rest, then add them up.
    for (Bound& b : _bound)
        if (b.part) {
            b.part->SetLocalPosition(b.restPosition);
            b.part->SetLocalRotation(b.restRotation);
        }
    for (std::size_t i = 0; i < _bound.size(); ++i) {
        Bound& b = _bound[i];
        const PartMotion& m = motions[i];
        const float rate = b.rate ? GetFloat(b.rate) : 1.f;
        const float weight = b.weight ? GetFloat(b.weight) : 1.f;
        // Integrated, so a change of pace never makes the part jump.
        b.cycles += static_cast<double>(dt) * m.cyclesPerSecond * rate * speed;
        // Keeps cycles within one turn, also when running backwards: -0.25 becomes 0.75.
        b.cycles -= std::floor(b.cycles);
        if (!b.part) continue;
        // With cycles 0.25 and phase 0.5 the sine is -1, so amplitude 30 at weight 0.5 gives -15,
        // or +15 for Bounce.
        const float angle = 2.f * math::kPi * (static_cast<float>(b.cycles) + m.phase);
        float s = portable::Sin(angle);
        if (m.wave == Wave::Bounce) s = std::fabs(s);
        const float amount = m.amplitude * weight * s;
        // Both branches build on the part's current local rotation, so an earlier swing in the
        // list also turns the direction of a later bob.
        if (m.motion == Motion::Swing)
            b.part->SetLocalRotation(b.part->localRotation() * Quat::AngleAxis(amount, m.axis));
        else
            b.part->SetLocalPosition(b.part->localPosition() + b.part->localRotation() * m.axis.normalized() * amount);
    }
}

void Animator::OnEnable() { scene().GetSystem<AnimatorSystem>().Add(this); }
void Animator::OnDisable() {
    // A scene taken apart drops its systems' lists whole, after its objects.
    if (scene().tearingDown()) return;
    // Parameters, bindings and cycles stay, so enabling again resumes mid-cycle.
    scene().GetSystem<AnimatorSystem>().Remove(this);
}

} // namespace meadow
