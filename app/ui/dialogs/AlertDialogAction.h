#pragma once
// What a never-ask-again confirmation does once its box was ticked.
enum class AlertDialogAction { Ok = 0, Cancel = 1 };
