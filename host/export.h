#pragma once

// Everything of qrvhost that other modules call is exported; the rest stays hidden.
#define QRV_HOST_API __attribute__((visibility("default")))
