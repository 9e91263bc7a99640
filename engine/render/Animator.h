#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace meadow {

class Transform;

// Float parameters by name or hash, driving procedural motions of named child parts: legs
// that swing in a walk cycle, a body that bobs. Each motion's amplitude is scaled by its
// weight parameter and its pace by its rate parameter (both 1 when unnamed), and by `speed`.
// Parts rest at the local pose they had when the animator first ran. Motions advance after
// Update, in scaled time, so values set in Update show in the same frame.
class Animator : public Component {
public:
    enum class Motion { Swing, Bob };
    enum class Wave { Sine, Bounce };  // Bounce: |sin|, one hop per half cycle
    struct PartMotion {
        std::string part;  // name of a descendant (searched depth first); empty: this object
        Motion motion = Motion::Swing;
        Vec3 axis{1.f, 0.f, 0.f};  // local axis: rotation axis of a swing, direction of a bob
        float amplitude = 30.f;     // degrees for a swing, parent-space units for a bob
        float cyclesPerSecond = 1.f;
        float phase = 0.f;  // in cycles, so 0.5 moves opposite to 0
        Wave wave = Wave::Sine;
        std::string weightParameter;
        std::string rateParameter;
    };

    // Set by the scene
    std::vector<PartMotion> motions;
    float speed = 1.f;

    static int StringToHash(std::string_view name);

    // Declares a float parameter; parameters named by motions are declared on their own.
    void AddParameter(std::string_view name, float defaultValue = 0.f);
    bool HasParameter(int hash) const;
    // Setting or reading an undeclared parameter is reported once and ignored (reads give 0).
    void SetFloat(std::string_view name, float value);
    void SetFloat(int hash, float value);
    float GetFloat(std::string_view name) const;
    float GetFloat(int hash) const;

    // Engine side: one step of `dt` scaled seconds.
    void Advance(float dt);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Parameter {
        int hash;
        std::string name;
        float value;
    };
    struct Bound {
        Transform* part = nullptr;
        Vec3 restPosition;
        Quat restRotation;
        double cycles = 0.0;
        int weight = 0, rate = 0;  // parameter hashes, 0 for none
    };
    Parameter* Find(int hash);
    const Parameter* Find(int hash) const;
    void Report(int hash, std::string_view what) const;
    void Bind();

    std::vector<Parameter> _parameters;
    std::vector<Bound> _bound;
    std::size_t _boundFor = static_cast<std::size_t>(-1);
    mutable std::vector<int> _reported;
};

} // namespace meadow
