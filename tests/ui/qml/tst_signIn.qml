import QtQuick 2.12
import QtTest 1.12
import "qrc:/"
import "qrc:/js_motionCodeLibraryService.js" as MotionCodeLibraryService

Item {
    id: host
    width: 500
    height: 400

    Component {
        id: widgetComponent
        WidgetMotionCodeLibraryService {
            width: 400
            pollInterval: 100
            supportTimeout: 300
            confirmationDelay: 300
        }
    }

    TestCase {
        name: "SignInScript"

        function test_bodyEncodesBothFields() {
            var body = MotionCodeLibraryService.makeLibraryServiceBodyString("jane+vyra@example.com", "a&b=c d")
            compare(body, "grant_type=password&username=jane%2Bvyra%40example.com&password=a%26b%3Dc%20d")
        }

        function test_uriParts() {
            compare(MotionCodeLibraryService.extractSchemeFromURI("https://lib.example.com:8443/api"), "https")
            compare(MotionCodeLibraryService.extractPathFromURI("https://lib.example.com:8443/api"), "lib.example.com:8443/api")
            compare(MotionCodeLibraryService.makeLibraryServiceURI("http", "ID", "SECRET", "127.0.0.1:80", "oauth/token"),
                    "http://ID:SECRET@127.0.0.1:80/oauth/token")
        }
    }

    // The widget on the program's own Facade; the simulated unit answers its polls, takes the tokens and names
    // the service address (it starts again with another address when a case needs one).
    TestCase {
        name: "SignInWidget"
        when: windowShown

        property var widget: null

        function init() {
            widget = null
            useService("")
            widget = createTemporaryObject(widgetComponent, host)
            tryCompare(stack(), "visible", true, 5000)
            unit.clearReceived()
        }

        function cleanup() {
            testNet.stopTokenServer()
        }

        // A unit that names this service address, answers, and has nobody signed in.
        function useService(uri) {
            if (!api.controllerIsConnected && api.controllerName === "")
                verify(session.connectToUnit())
            if (api.libraryServiceURI !== uri || api.libraryServiceIsRegistered || !api.controllerIsConnected)
                verify(unit.restartWithServiceUri(uri))
            tryVerify(function() {
                return api.controllerIsConnected && api.libraryServiceURI === uri && !api.libraryServiceIsRegistered
            }, 20000)
            if (widget)
                tryCompare(stack(), "visible", true, 5000)
        }

        function stack() {
            return findChild(widget, "statusStack")
        }

        function credentials() {
            return unit.received("SetLibraryServiceCredentials")
        }

        function type(field, text) {
            mouseClick(field)
            keySequence(StandardKey.SelectAll)
            keyClick(Qt.Key_Delete)
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
            compare(field.text, text)
        }

        function signIn(user, password) {
            type(findChild(widget, "usernameTextInput"), user)
            type(findChild(widget, "passwordTextInput"), password)
            mouseClick(findChild(widget, "loginButton"))
        }

        // Records every change of the widget's visibility.
        function visibilityLog() {
            var log = []
            stack().visibleChanged.connect(function() { log.push(stack().visible) })
            return log
        }

        function test_hiddenUntilUnitAnswersAndAfterSilence() {
            unit.stall()
            var w = createTemporaryObject(widgetComponent, host)
            verify(!findChild(w, "statusStack").visible)
            unit.resume()
            tryCompare(findChild(w, "statusStack"), "visible", true, 5000)
            // Polled while connected.
            tryVerify(function() { return unit.receivedTypes().indexOf("GetLibraryServiceLoginStatus") >= 0 }, 2000)
            // No answer for longer than the support timeout hides it.
            unit.stall()
            tryCompare(findChild(w, "statusStack"), "visible", false, 3000)
            unit.resume()
        }

        function test_unsupportedHides() {
            verify(stack().visible)
            var log = visibilityLog()
            // A unit without the service answers the poll without any of its fields.
            unit.send("GetLibraryServiceLoginStatus", {})
            tryVerify(function() { return log.indexOf(false) >= 0 }, 5000)
        }

        function test_otherUnitHidesUntilItAnswers() {
            verify(stack().visible)
            var log = visibilityLog()
            unit.send("GetVyraNameNotification", { "vyraName": "Other unit" })
            tryCompare(api, "controllerName", "Other unit", 5000)
            tryVerify(function() { return log.length >= 2 && log[0] === false && log[log.length - 1] === true }, 5000)
            unit.send("GetVyraNameNotification", { "vyraName": unit.name })
            tryCompare(api, "controllerName", unit.name, 5000)
        }

        function test_registrationStateDrivesPages() {
            unit.stall()
            unit.send("GetLibraryServiceLoginStatus", { "username": "jane@example.com", "isRegistered": true,
                                                        "serviceURI": "" })
            tryCompare(widget, "connectionState", widget.state_CONNECTED, 5000)
            compare(stack().currentIndex, 2)
            compare(findChild(widget, "signedInLabel").text, "Signed in as jane@example.com")
            unit.send("GetLibraryServiceLoginStatus", { "username": "", "isRegistered": false, "serviceURI": "" })
            tryCompare(widget, "connectionState", widget.state_DISCONNECTED, 5000)
            compare(stack().currentIndex, 0)
            unit.resume()
        }

        function test_noServiceAddress() {
            signIn("jane@example.com", "pw")
            compare(widget.connectionState, widget.state_FAILED)
            compare(findChild(widget, "errorMessageLabel").text, "Error: No Motion Code Library Service URI")
            settleAndReset()
            compare(credentials(), [])
        }

        function settleAndReset() {
            waitForRendering(widget)
            mouseClick(findChild(widget, "resetButton"))
            compare(widget.connectionState, widget.state_DISCONNECTED)
            // The user name stays for the next try; the password goes.
            compare(findChild(widget, "usernameTextInput").text, "jane@example.com")
            compare(findChild(widget, "passwordTextInput").text, "")
        }

        function test_validatorRefusesNonAddressCharacters() {
            var field = findChild(widget, "usernameTextInput")
            mouseClick(field)
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Exclam)
            keyClick(Qt.Key_B)
            compare(field.text, "ab")
            // Incomplete but allowed: Sign In does not wait for a full match.
            verify(!field.acceptableInput)
        }

        function test_successHandsTokensToUnit() {
            var user = "jane+vyra@example.com"
            var password = "p&ss=w rd"
            var port = testNet.startTokenServer(user, password)
            verify(port > 0, "token server: " + testNet.tokenServerOutput())
            useService("http://127.0.0.1:" + port)
            testNet.recordLog()
            signIn(user, password)
            compare(widget.connectionState, widget.state_CONNECTING)
            compare(stack().currentIndex, 1)
            // Only the progress page is enabled: no second request can start.
            verify(!findChild(widget, "loginButton").enabled)
            tryVerify(function() { return credentials().length === 1 }, 10000)
            var issued = testNet.issuedTokens()
            compare(issued.length, 2)
            compare(credentials()[0], { "username": user, "access_token": issued[0], "refresh_token": issued[1] })
            // The unit confirms the registration before the confirmation delay ends.
            tryCompare(widget, "connectionState", widget.state_CONNECTED, 2000)
            compare(api.libraryServiceUsername, user)
            compare(findChild(widget, "signedInLabel").text, "Signed in as " + user)
            // Secrets never reach the log: not the tokens, not the password.
            verify(testNet.logContains("HTTP Status: 200"))
            verify(!testNet.logContains(issued[0]))
            verify(!testNet.logContains(issued[1]))
            verify(!testNet.logContains(password))
        }

        function test_badPassword() {
            var port = testNet.startTokenServer("jane@example.com", "right")
            verify(port > 0)
            useService("http://127.0.0.1:" + port)
            signIn("jane@example.com", "wrong")
            tryCompare(widget, "connectionState", widget.state_FAILED, 10000)
            compare(findChild(widget, "errorMessageLabel").text, "Invalid credentials")
            compare(credentials(), [])
        }

        // A unit that takes the tokens and never confirms them.
        function test_notRegisteredAfterTokens() {
            var port = testNet.startTokenServer("jane@example.com", "right")
            useService("http://127.0.0.1:" + port)
            unit.stall()
            signIn("jane@example.com", "right")
            tryVerify(function() { return credentials().length === 1 }, 10000)
            tryCompare(widget, "connectionState", widget.state_FAILED, 3000)
            compare(findChild(widget, "errorMessageLabel").text, "Registration error")
            unit.resume()
        }

        function test_connectionLostAfterTokens() {
            var port = testNet.startTokenServer("jane@example.com", "right")
            useService("http://127.0.0.1:" + port)
            unit.stall()
            signIn("jane@example.com", "right")
            tryVerify(function() { return credentials().length === 1 }, 10000)
            unit.stop()
            tryCompare(widget, "connectionState", widget.state_FAILED, 3000)
            compare(findChild(widget, "errorMessageLabel").text, "Connection lost")
            verify(unit.start())
            unit.resume()
        }

        // An answer without tokens would sign the unit in with empty credentials.
        function test_answerWithoutTokensFails() {
            var bodies = ["{}", "{\"access_token\":\"at\"}", "{\"access_token\":\"\",\"refresh_token\":\"rt\"}",
                          "not json"]
            useService("http://127.0.0.1:" + testNet.fixedAnswerPort(200, bodies[0]))
            for (var i = 0; i < bodies.length; ++i) {
                testNet.fixedAnswerPort(200, bodies[i])
                signIn("jane@example.com", "pw")
                tryCompare(widget, "connectionState", widget.state_FAILED, 10000)
                compare(findChild(widget, "errorMessageLabel").text, "Registration error")
                settleAndReset()
            }
            compare(credentials(), [])
        }

        function test_refusedConnection() {
            useService("http://127.0.0.1:" + testNet.closedPort())
            signIn("jane@example.com", "pw")
            tryCompare(widget, "connectionState", widget.state_FAILED, 10000)
            compare(findChild(widget, "errorMessageLabel").text, "Server unreachable")
        }

        function test_silentServerTimesOut() {
            useService("http://127.0.0.1:" + testNet.silentPort())
            var started = Date.now()
            signIn("jane@example.com", "pw")
            wait(3000)
            compare(widget.connectionState, widget.state_CONNECTING)
            tryCompare(widget, "connectionState", widget.state_FAILED, 10000)
            verify(Date.now() - started >= 4900)
            compare(findChild(widget, "errorMessageLabel").text, "Server unreachable")
        }
    }
}
