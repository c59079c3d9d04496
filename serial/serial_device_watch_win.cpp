// Notice of COM ports arriving on Windows: a message-only window of the watch's own, on a
// thread of its own, registered for the COM port interface class, takes the system's
// WM_DEVICECHANGE and sets an event the main loop waits on. The loop's own window belongs to
// SDL, whose window procedure we do not own. The slow rescan of SERIALCOMM stays as the
// fallback: drivers that register no interface (and Wine) send no notice.
// First, so that the GUIDs windows.h declares (the COM port interface's) are defined here.
#include <initguid.h>
// After initguid.h.
#include <windows.h>
// After windows.h, which it needs.
#include <dbt.h>

#include <atomic>
#include <thread>

#include "serial/serial_device_watch.h"

namespace {

constexpr wchar_t kWindowClass[] = L"FM77AVKeyboardDeviceWatch";

class ComPortWatch : public SerialDeviceWatch {
  public:
    ComPortWatch() : arrived(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (arrived == nullptr || ready == nullptr) {
            if (ready != nullptr) {
                CloseHandle(ready);
            }
            return;
        }
        thread = std::thread([this, ready] { Run(ready); });
        WaitForSingleObject(ready, 5000);
        CloseHandle(ready);
    }

    ~ComPortWatch() override {
        if (const HWND own = window.load(); own != nullptr) {
            PostMessageW(own, WM_CLOSE, 0, 0);
        }
        if (thread.joinable()) {
            thread.join();
        }
        if (arrived != nullptr) {
            CloseHandle(arrived);
        }
    }

    // Without a registered window no notice comes: then the caller rescans often.
    intptr_t WaitHandle() const override {
        return registered.load() ? reinterpret_cast<intptr_t>(arrived) : -1;
    }

    bool TakeArrivals() override {
        if (arrived == nullptr || WaitForSingleObject(arrived, 0) != WAIT_OBJECT_0) {
            return false;
        }
        ResetEvent(arrived);
        return true;
    }

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* watch = reinterpret_cast<ComPortWatch*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_DEVICECHANGE && watch != nullptr &&
            (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE)) {
            SetEvent(watch->arrived);
            return TRUE;
        }
        if (message == WM_CLOSE) {
            DestroyWindow(window);
            return 0;
        }
        if (message == WM_DESTROY) {
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    void Run(HANDLE ready) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kWindowClass;
        RegisterClassW(&windowClass);  // fails harmlessly when a watch registered it before
        const HWND own = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                         windowClass.hInstance, nullptr);
        HDEVNOTIFY notify = nullptr;
        if (own != nullptr) {
            SetWindowLongPtrW(own, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            DEV_BROADCAST_DEVICEINTERFACE_W filter{};
            filter.dbcc_size = sizeof filter;
            filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
            filter.dbcc_classguid = GUID_DEVINTERFACE_COMPORT;
            notify = RegisterDeviceNotificationW(own, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
            registered = notify != nullptr;
            window = own;
        }
        SetEvent(ready);
        if (own == nullptr) {
            return;
        }
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            DispatchMessageW(&message);
        }
        if (notify != nullptr) {
            UnregisterDeviceNotification(notify);
        }
        window = nullptr;
    }

    HANDLE arrived;
    std::thread thread;
    std::atomic<HWND> window{nullptr};
    std::atomic<bool> registered{false};
};

}  // namespace

std::unique_ptr<SerialDeviceWatch> OpenSystemSerialDeviceWatch() {
    return std::make_unique<ComPortWatch>();
}
