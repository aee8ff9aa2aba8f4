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

    TestCase {
        name: "SignInWidget"
        when: windowShown

        property var widget: null

        function init() {
            api.controllerIsConnected = true
            api.libraryServiceIsRegistered = false
            api.libraryServiceURI = ""
            api.libraryServiceUsername = ""
            widget = createTemporaryObject(widgetComponent, host)
            api.emitLibraryServiceResponseReceived()
            api.clearCalls()
            wait(20)
        }

        function stack() {
            return findChild(widget, "statusStack")
        }

        function signIn(user, password) {
            // Starting the token server can outlast the shortened support timeout.
            api.emitLibraryServiceResponseReceived()
            wait(20)
            findChild(widget, "usernameTextInput").text = user
            findChild(widget, "passwordTextInput").text = password
            mouseClick(findChild(widget, "loginButton"))
        }

        function test_hiddenUntilUnitAnswersAndAfterSilence() {
            var w = createTemporaryObject(widgetComponent, host)
            verify(!findChild(w, "statusStack").visible)
            api.emitLibraryServiceResponseReceived()
            verify(findChild(w, "statusStack").visible)
            // Polled while connected.
            tryVerify(function() { return api.callsNamed("triggerGetLibraryServiceLoginStatus").length > 0 }, 2000)
            // No answer for longer than the support timeout hides it.
            tryCompare(findChild(w, "statusStack"), "visible", false, 3000)
        }

        function test_unsupportedHides() {
            verify(stack().visible)
            api.emitLibraryServiceUnsupported()
            verify(!stack().visible)
        }

        function test_otherUnitHidesUntilItAnswers() {
            verify(stack().visible)
            api.controllerName = "Other unit " + Math.random()
            verify(!stack().visible)
            api.emitLibraryServiceResponseReceived()
            verify(stack().visible)
        }

        function test_registrationStateDrivesPages() {
            api.libraryServiceUsername = "jane@example.com"
            api.libraryServiceIsRegistered = true
            compare(widget.connectionState, widget.state_CONNECTED)
            compare(stack().currentIndex, 2)
            compare(findChild(widget, "signedInLabel").text, "Signed in as jane@example.com")
            api.libraryServiceIsRegistered = false
            compare(widget.connectionState, widget.state_DISCONNECTED)
            compare(stack().currentIndex, 0)
        }

        function test_noServiceAddress() {
            signIn("jane@example.com", "pw")
            compare(widget.connectionState, widget.state_FAILED)
            compare(findChild(widget, "errorMessageLabel").text, "Error: No Motion Code Library Service URI")
            settleAndReset()
        }

        function settleAndReset() {
            wait(20)
            mouseClick(findChild(widget, "resetButton"))
            compare(widget.connectionState, widget.state_DISCONNECTED)
            compare(findChild(widget, "usernameTextInput").text, "")
            compare(findChild(widget, "passwordTextInput").text, "")
        }

        function test_validatorRefusesNonAddressCharacters() {
            var field = findChild(widget, "usernameTextInput")
            field.forceActiveFocus()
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
            api.libraryServiceURI = "http://127.0.0.1:" + port
            testNet.recordLog()
            signIn(user, password)
            compare(widget.connectionState, widget.state_CONNECTING)
            compare(stack().currentIndex, 1)
            // Only the progress page is enabled: no second request can start.
            verify(!findChild(widget, "loginButton").enabled)
            tryVerify(function() { return api.callsNamed("sendLibraryServiceCredentials").length === 1 }, 10000)
            var sent = api.callsNamed("sendLibraryServiceCredentials")[0]
            var issued = testNet.issuedTokens()
            compare(issued.length, 2)
            compare(sent[0], user)
            compare(sent[1], issued[0])
            compare(sent[2], issued[1])
            compare(api.libraryServiceUsername, user)
            // Secrets never reach the log: not the tokens, not the password.
            verify(testNet.logContains("HTTP Status: 200"))
            verify(!testNet.logContains(issued[0]))
            verify(!testNet.logContains(issued[1]))
            verify(!testNet.logContains(password))
            // The unit confirms the registration before the confirmation delay ends.
            api.libraryServiceIsRegistered = true
            tryCompare(widget, "connectionState", widget.state_CONNECTED, 2000)
        }

        function test_badPassword() {
            var port = testNet.startTokenServer("jane@example.com", "right")
            verify(port > 0)
            api.libraryServiceURI = "http://127.0.0.1:" + port
            signIn("jane@example.com", "wrong")
            tryCompare(widget, "connectionState", widget.state_FAILED, 10000)
            compare(findChild(widget, "errorMessageLabel").text, "Invalid credentials")
            compare(api.callsNamed("sendLibraryServiceCredentials").length, 0)
        }

        function test_notRegisteredAfterTokens() {
            var port = testNet.startTokenServer("jane@example.com", "right")
            api.libraryServiceURI = "http://127.0.0.1:" + port
            signIn("jane@example.com", "right")
            tryVerify(function() { return api.callsNamed("sendLibraryServiceCredentials").length === 1 }, 10000)
            tryCompare(widget, "connectionState", widget.state_FAILED, 3000)
            compare(findChild(widget, "errorMessageLabel").text, "Registration error")
        }

        function test_connectionLostAfterTokens() {
            var port = testNet.startTokenServer("jane@example.com", "right")
            api.libraryServiceURI = "http://127.0.0.1:" + port
            signIn("jane@example.com", "right")
            tryVerify(function() { return api.callsNamed("sendLibraryServiceCredentials").length === 1 }, 10000)
            api.controllerIsConnected = false
            tryCompare(widget, "connectionState", widget.state_FAILED, 3000)
            compare(findChild(widget, "errorMessageLabel").text, "Connection lost")
        }

        // An answer without tokens would sign the unit in with empty credentials.
        function test_answerWithoutTokensFails() {
            var bodies = ["{}", "{\"access_token\":\"at\"}", "{\"access_token\":\"\",\"refresh_token\":\"rt\"}",
                          "not json"]
            for (var i = 0; i < bodies.length; ++i) {
                widget.goToState(widget.state_DISCONNECTED)
                api.libraryServiceURI = "http://127.0.0.1:" + testNet.fixedAnswerPort(200, bodies[i])
                signIn("jane@example.com", "pw")
                tryCompare(widget, "connectionState", widget.state_FAILED, 10000)
                compare(findChild(widget, "errorMessageLabel").text, "Registration error")
            }
            compare(api.callsNamed("sendLibraryServiceCredentials").length, 0)
        }

        function test_refusedConnection() {
            api.libraryServiceURI = "http://127.0.0.1:" + testNet.closedPort()
            signIn("jane@example.com", "pw")
            tryCompare(widget, "connectionState", widget.state_FAILED, 10000)
            compare(findChild(widget, "errorMessageLabel").text, "Server unreachable")
        }

        function test_silentServerTimesOut() {
            api.libraryServiceURI = "http://127.0.0.1:" + testNet.silentPort()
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
