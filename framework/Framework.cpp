// Keeps the framework library non-empty until its first module lands.
namespace Wendor {
int FrameworkVersion() { return 1; }
}  // namespace Wendor
